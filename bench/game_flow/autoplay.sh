#!/bin/sh
# The whole story played by itself, headless and then in a window under Xvfb, with its coverage
# report: the frames and the wall time it takes, and the peak memory after the first chapter
# against the peak at the end (it must not grow with the sections played).
#   bench/game_flow/autoplay.sh [BUILD_DIR] [--headless-only]
build=${1:-build/dev}
novels="$build/novels"
out=$(mktemp -d "${TMPDIR:-/tmp}/novels-autoplay-figures-XXXXXX")

figures() {  # REPORT LABEL
    python3 - "$1" "$2" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
label = sys.argv[2]
chapters = report["peakMemoryKiB"]["chapters"]
# The peak once the first chapter of the story proper (chapter 1) has been left.
first = next((c["peakKiB"] for c in chapters if c["chapter"] == 1), None)
print(f"{label}: {report['result']}, ending {report['ending']}, {report['frames']} frames, "
      f"{report['gameSeconds']:.1f} s of game time, {report['wallSeconds']:.2f} s wall time")
print(f"{label}: peak memory after chapter 1 {first} KiB, at the end "
      f"{report['peakMemoryKiB']['end']} KiB")
print(f"{label}: peak memory as each section began: " +
      ", ".join(f"{s['chapter']}.{s['section']} {s.get('peakKiB', '-')}"
                for s in report["sections"]["list"]))
PY
}

run() {  # LABEL ARGS...
    label=$1
    shift
    "$@" --report "$out/$label.json" --transcript "$out/$label.jsonl" --shots "$out/$label-shots" \
        --save "$out/$label.db" >"$out/$label.out" 2>"$out/$label.err" || {
        echo "$label: the run failed (status $?); see $out/$label.err"
        return 1
    }
    figures "$out/$label.json" "$label"
}

run headless "$novels" --headless --fixed-dt 0.016666666666666666 || exit 1
[ "$2" = "--headless-only" ] && exit 0
# In a window the game runs on the wall clock: the story takes its real length.
run window xvfb-run -a -s "-screen 0 1920x1080x24" "$novels" --autoplay || exit 1
