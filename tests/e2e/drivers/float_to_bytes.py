#!/usr/bin/env python3
"""Turns a sound server's recording back into the game's 8-bit samples.

usage: float_to_bytes.py RECORDING.f32 OUT.raw

The null sink carries each 8-bit sample u of the game's stream as the 32-bit
float (u - 128) / 128 exactly; a value that is not one of those 256 fails
(exit 1), saying where.
"""
import array
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.splitlines()[2])
    floats = array.array("f")
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    floats.frombytes(data[: len(data) - len(data) % 4])
    if sys.byteorder != "little":
        floats.byteswap()
    out = bytearray(len(floats))
    for i, value in enumerate(floats):
        u = value * 128.0 + 128.0
        b = int(u)
        if b != u or b < 0 or b > 255:
            sys.exit("FAIL: sample %d is %r, not an 8-bit sample (u - 128) / 128" % (i, value))
        out[i] = b
    with open(sys.argv[2], "wb") as f:
        f.write(out)
    print("recorded %d samples (%.2f s)" % (len(out), len(out) / 88200))


main()
