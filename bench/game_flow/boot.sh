#!/bin/sh
# Boot to the first drawn title frame and quit: the game headless and in a window, and LÖVE
# drawing one line when it is installed, interleaved under one X server (Xvfb).
#   bench/game_flow/boot.sh [BUILD_DIR] [RUNS]
build=${1:-build/release}
runs=${2:-9}
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/game_flow/novels_boot_bench" "$runs"
