#!/usr/bin/env bash
# Makes the four onboarding background videos, onboarding_1.mov ... onboarding_4.mov,
# in the folder given (the app's resources folder), with GStreamer's own test source
# and encoders: Motion JPEG in a QuickTime container, 144 x 256 pixels, 12 frames a
# second, 2 seconds, no sound.
#
# Each video scrolls its pattern sideways by 6 pixels a frame, so 24 frames move it
# exactly one width: the frame after the last is the first again, and the video loops
# without a jump. A file is remade only when it is missing or older than this script.
set -euo pipefail

out=${1:?usage: make-onboarding-videos.sh <folder>}
mkdir -p "$out"
patterns=(colors spokes circular pinwheel)

for page in 1 2 3 4; do
  target="$out/onboarding_$page.mov"
  if [ -s "$target" ] && [ "$target" -nt "$0" ]; then
    continue
  fi
  gst-launch-1.0 -q videotestsrc num-buffers=24 pattern="${patterns[page - 1]}" horizontal-speed=6 \
    ! video/x-raw,width=144,height=256,framerate=12/1 \
    ! jpegenc quality=50 ! qtmux ! filesink location="$target.partial"
  mv "$target.partial" "$target"
done
