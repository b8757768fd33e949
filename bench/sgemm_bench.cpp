// The rate of OpenBLAS's sgemm on the shape of the policy network's
// 128-channel layers (M = 128, N = 361, K = 1152), the yardstick for the
// network benchmark. With a thread count T (default 1), T threads run their
// own products at once, each single-threaded inside OpenBLAS, as search
// threads do. Prints one line:
//   sgemm 128x361x1152, T thread(s): <ms> ms per product, <GFLOP/s> GFLOP/s per thread

#include <cblas.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int M = 128;
constexpr int N = 361;
constexpr int K = 1152;

// Seconds per product on the calling thread, measured over about 2 s.
double time_products() {
    std::vector<float> a(static_cast<std::size_t>(M) * K);
    std::vector<float> b(static_cast<std::size_t>(K) * N);
    std::vector<float> c(static_cast<std::size_t>(M) * N);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(i % 7) * 0.01f;
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>(i % 5) * 0.02f;
    auto product = [&] {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, M, N, K, 1.0f, a.data(), K, b.data(),
                    N, 0.0f, c.data(), N);
    };
    for (int k = 0; k < 20; ++k) product();

    using Clock = std::chrono::steady_clock;
    int runs = 0;
    const auto start = Clock::now();
    double seconds = 0.0;
    do {
        for (int k = 0; k < 50; ++k) product();
        runs += 50;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < 2.0);
    return seconds / runs;
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    openblas_set_num_threads(1);

    std::vector<double> per_product(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(
            [&per_product, t] { per_product[static_cast<std::size_t>(t)] = time_products(); });
    }
    for (std::thread& worker : workers) worker.join();

    double mean = 0.0;
    for (double seconds : per_product) mean += seconds / threads;
    const double gflops = 2.0 * M * N * K / mean * 1e-9;
    std::printf("sgemm %dx%dx%d, %d thread(s): %.4f ms per product, %.2f GFLOP/s per thread\n", M,
                N, K, threads, mean * 1e3, gflops);
    return 0;
}
