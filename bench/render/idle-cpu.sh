#!/bin/sh
# CPU time of an idle window against one whose dialog line types a character a frame, under Xvfb.
#   bench/render/idle-cpu.sh [BUILD_DIR] [SECONDS]
build=${1:-build/release}
seconds=${2:-10}
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/render/stage_render_idle" "$seconds"
