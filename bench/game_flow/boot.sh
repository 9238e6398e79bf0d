#!/bin/sh
# Boot to the first rendered title frame and quit, headless and in a window under Xvfb.
#   bench/game_flow/boot.sh [BUILD_DIR] [RUNS]
build=${1:-build/release}
runs=${2:-9}
"$build/bench/game_flow/novels_boot_bench" "$runs" || exit 1
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/game_flow/novels_boot_bench" --window "$runs"
