#pragma once

// The OpenCL C sources of the program, built once per process. Concatenated
// in this order they are the whole program text.

// convolve1 and convolve5: direct 1x1 and 5x5 convolutions, one board row
// per work-item.
extern const char* const CONVOLVE_KERNELS_SOURCE;
// convolve3: the 3x3 convolution, several rows (a row tile) per work-item.
extern const char* const CONVOLVE3_KERNEL_SOURCE;
// merge, batchnorm and innerproduct.
extern const char* const MERGE_KERNELS_SOURCE;

// The options the program is built with.
extern const char* const KERNEL_BUILD_OPTIONS;
