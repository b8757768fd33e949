#!/usr/bin/env python3
"""Writes untrained initial network weights, replaced by the training run.

The engine embeds data/policy_net_weights.bin and data/value_net_weights.bin
(little-endian float32, every layer's weights followed by its biases, layers in
order; convolutions [output][input][ky][kx], inner products [output][input]).
Until the training run has produced real weights, the build needs files of the
right size: this script writes them with a deterministic small random
initialisation (LeCun normal, std 1/sqrt(fan-in), biases 0), so the programs
build and run, but the networks know nothing about Go.

    python3 training/init_network_weights.py [--out-dir data] [--seed 1]

Standard library only.
"""

import argparse
import array
import math
import os
import random
import sys

# (input channels, output channels, filter width or 0 for an inner product)
POLICY_LAYERS = [(32, 96, 5), (96, 128, 3)] + [(128, 128, 3)] * 10 + [(128, 1, 3)]
VALUE_LAYERS = [(32, 48, 5)] + [(48, 48, 3)] * 10 + [(48, 1, 3), (361, 256, 0), (256, 1, 0)]

POLICY_FLOATS = 1664609
VALUE_FLOATS = 339650


def initial_weights(layers, rng):
    values = array.array("f")
    for inputs, outputs, width in layers:
        fan_in = inputs * (width * width if width else 1)
        std = 1.0 / math.sqrt(fan_in)
        values.extend(rng.gauss(0.0, std) for _ in range(outputs * fan_in))
        values.extend(0.0 for _ in range(outputs))
    return values


def write_table(path, values, expected):
    if len(values) != expected:
        raise SystemExit(f"{path}: {len(values)} floats, the engine expects {expected}")
    if sys.byteorder != "little":
        values.byteswap()
    with open(path, "wb") as out:
        values.tofile(out)
    print(f"wrote {path}: {expected} floats")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out-dir", default=os.path.join(os.path.dirname(__file__), "..", "data"))
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    rng = random.Random(args.seed)
    write_table(os.path.join(args.out_dir, "policy_net_weights.bin"),
                initial_weights(POLICY_LAYERS, rng), POLICY_FLOATS)
    write_table(os.path.join(args.out_dir, "value_net_weights.bin"),
                initial_weights(VALUE_LAYERS, rng), VALUE_FLOATS)


if __name__ == "__main__":
    main()
