#!/usr/bin/env python3
"""Finds a sound server's capture of the music inside the offline render.

usage: capture_match.py CAPTURE.raw RENDER.raw SKIP_SECONDS MIN_SECONDS

CAPTURE.raw is what the sound server played, as the game's 8-bit stereo
samples at 44100 Hz (drivers/float_to_bytes.py). RENDER.raw is derivar-song's
render: the bytes the music player makes. The first SKIP_SECONDS of the
capture are left out (the stream's start), the rest is walked stretch by
stretch: each stretch of sound is looked up in the render and compared with
it byte for byte until the first difference, where the walk looks the
capture up again. Every break is printed with what happened there (silence
the sound server put in, render bytes that never arrived). Passes (exit 0)
when one stretch of at least MIN_SECONDS equals the render without a break.
On failure says why (exit 1).
"""
import sys

BYTES_PER_SECOND = 88200
SILENCE = 128
# The stretch of the capture that is looked up in the render: long enough to
# be found in one place only.
NEEDLE = 4410


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def find_frame(render, needle, start=0):
    """The first stereo frame of `render` at or after `start` where `needle` is."""
    at = render.find(needle, start)
    while at >= 0 and at % 2 != 0:
        at = render.find(needle, at + 1)
    return at


def seconds(count):
    return count / BYTES_PER_SECOND


def main():
    if len(sys.argv) != 5:
        fail(__doc__.splitlines()[2])
    capture_path, render_path = sys.argv[1], sys.argv[2]
    skip = int(float(sys.argv[3]) * BYTES_PER_SECOND)
    wanted = int(float(sys.argv[4]) * BYTES_PER_SECOND)

    with open(capture_path, "rb") as f:
        capture = f.read()
    print("captured %d samples (%.2f s)" % (len(capture), seconds(len(capture))))
    if len(capture) <= skip:
        fail("the capture is shorter than the %d samples skipped" % skip)
    capture = capture[skip:]
    with open(render_path, "rb") as f:
        render = f.read()

    longest = 0
    stretches = 0
    pos = 0
    last_end = None  # where in the render the previous stretch ended
    while pos < len(capture):
        quiet = pos
        while pos < len(capture) and capture[pos] == SILENCE:
            pos += 1
        pos -= pos % 2
        needle = capture[pos : pos + NEEDLE]
        if len(needle) < NEEDLE:
            break
        at = find_frame(render, needle)
        if at < 0:
            print("  %.2f s: %d bytes not in the render" % (seconds(skip + pos), NEEDLE))
            pos += NEEDLE
            last_end = None
            continue
        same = 0
        while (pos + same < len(capture) and at + same < len(render)
               and capture[pos + same] == render[at + same]):
            same += 1
        if last_end is not None:
            print("  %.2f s: a break, %d bytes of silence put in, render %+d bytes on"
                  % (seconds(skip + quiet), pos - quiet, at - last_end))
        print("capture %.2f s is render byte %d (chunk %d): %d bytes (%.2f s) equal"
              % (seconds(skip + pos), at, at // 1764, same, seconds(same)))
        stretches += 1
        longest = max(longest, same)
        last_end = at + same
        pos += same

    if stretches == 0:
        fail("no sound of the capture is in the render")
    if longest < wanted:
        fail("the longest stretch equal to the render is %.2f s, %.2f s needed"
             % (seconds(longest), seconds(wanted)))
    print("the longest stretch equal to the render: %.2f s" % seconds(longest))


main()
