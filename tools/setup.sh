#!/usr/bin/env bash
# Installs every Debian package Quillscope needs to build, run and test.
# Idempotent: packages already present are left as they are.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ccache
  # LLVM's linker: the build uses it where installed, it links a test binary in half the time
  lld
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the layout solver's benchmark measures Debian's Cassowary solver beside ours
  python3-kiwisolver
  # fuzz targets: clang with libFuzzer and its sanitizer runtimes
  clang libclang-rt-14-dev
  # Foundation
  libicu-dev libcurl4-openssl-dev ca-certificates libplist-dev nlohmann-json3-dev libglib2.0-dev
  # CryptoKit
  libssl-dev
  # ObjectStore, CoreData
  libsqlite3-dev
  # CoreGraphics and images
  libcairo2-dev libpango1.0-dev libpng-dev libturbojpeg0-dev libjpeg62-turbo-dev
  fonts-dejavu-core fontconfig
  # LinkPresentation
  libgumbo-dev
  # nibs
  libxml2-dev
  # desktop host: GTK4, WebKitGTK, GStreamer
  libgtk-4-dev libwebkitgtk-6.0-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  # the floating picture-in-picture window (Xlib for keep-above and placement)
  libx11-dev
  # the window tests that act as a person: real input through the XTest extension
  libxtst-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # the onboarding videos are made at build time with gst-launch-1.0
  gstreamer1.0-tools
  # headless display for integration tests
  xvfb xauth dbus-x11
  # desktop window tests (the floating PiP window's too): real X input, window
  # properties (xprop, xwininfo), screen captures
  xdotool x11-utils imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
