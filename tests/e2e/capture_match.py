#!/usr/bin/env python3
"""Finds a sound server's capture of the music inside the offline render.

usage: capture_match.py CAPTURE.f32 RENDER.raw SKIP_SECONDS MIN_SECONDS

CAPTURE.f32 is what the null sink's monitor recorded: 32-bit float stereo at
44100 Hz, each 8-bit sample u of the game's stream arriving as (u - 128) / 128
exactly. RENDER.raw is derivar-song's render: the 8-bit stereo bytes the
music player makes. The first SKIP_SECONDS of the capture are left out (the
stream's start), then the capture is mapped back to bytes, its first sound
(the first byte that is not silence, 128) is looked up in the render, and
capture and render are compared from there on, byte for byte. Passes (exit 0)
when at least MIN_SECONDS of the capture equal the render without a break.
Prints what it found; on failure says why (exit 1).
"""
import struct
import sys

BYTES_PER_SECOND = 88200
# The stretch of the capture that is looked up in the render: long enough to
# be found in one place only, short enough to lie within the first second of
# sound.
NEEDLE = 4410


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def to_bytes(floats):
    out = bytearray(len(floats))
    for i, f in enumerate(floats):
        u = f * 128.0 + 128.0
        b = int(u)
        if b != u or b < 0 or b > 255:
            fail("capture sample %d is %r, not an 8-bit sample (u - 128) / 128" % (i, f))
        out[i] = b
    return bytes(out)


def main():
    if len(sys.argv) != 5:
        fail(__doc__.splitlines()[2])
    capture_path, render_path = sys.argv[1], sys.argv[2]
    skip = int(float(sys.argv[3]) * BYTES_PER_SECOND)
    wanted = int(float(sys.argv[4]) * BYTES_PER_SECOND)

    with open(capture_path, "rb") as f:
        raw = f.read()
    samples = len(raw) // 4
    print("captured %d samples (%.2f s)" % (samples, samples / BYTES_PER_SECOND))
    if samples <= skip:
        fail("the capture is shorter than the %d samples skipped" % skip)
    floats = struct.unpack("<%df" % (samples - skip), raw[skip * 4 : samples * 4])
    capture = to_bytes(floats)
    with open(render_path, "rb") as f:
        render = f.read()

    start = next((i for i, b in enumerate(capture) if b != 128), None)
    if start is None:
        fail("the capture is all silence after its first %d samples" % skip)
    # Stereo frames: the lookup keeps left and right in their places.
    start -= start % 2
    needle = capture[start : start + NEEDLE]
    if len(needle) < NEEDLE:
        fail("too little sound captured to look up (%d bytes)" % len(needle))
    at = render.find(needle)
    while at >= 0 and at % 2 != 0:
        at = render.find(needle, at + 1)
    if at < 0:
        fail("the capture's first sound (sample %d) is nowhere in the render" % (skip + start))

    length = min(len(capture) - start, len(render) - at)
    same = 0
    while same < length and capture[start + same] == render[at + same]:
        same += 1
    print(
        "capture sample %d is render byte %d (chunk %d); %d bytes (%.2f s) equal"
        % (skip + start, at, at // 1764, same, same / BYTES_PER_SECOND)
    )
    if same < length:
        print(
            "first difference %d bytes on: capture %d, render %d; the capture goes on for %d bytes"
            % (same, capture[start + same], render[at + same], len(capture) - start - same)
        )
    if same < wanted:
        fail("only %.2f s of the capture equal the render, %.2f s needed"
             % (same / BYTES_PER_SECOND, wanted / BYTES_PER_SECOND))


main()
