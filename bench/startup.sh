#!/usr/bin/env bash
# Start-up to the first painted frame, under a private Xvfb: kestrava, the reference program and an empty
# window, alternating, RUNS rounds (default 25). Prints the runner's lines: label, median ms, median peak KiB,
# min ms, max ms.
#   bench/startup.sh BUILD_DIR [RUNS]
# The X display is the first free one from :61 on, or KESTRAVA_BENCH_DISPLAY if set.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-25}

display=${KESTRAVA_BENCH_DISPLAY:-}
if [ -z "$display" ]; then
    for n in $(seq 61 160); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            display=":$n"
            break
        fi
    done
fi
[ -n "$display" ] || { echo "startup.sh: no free X display" >&2; exit 1; }

runtime=$(mktemp -d)
Xvfb "$display" -screen 0 1024x768x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "startup.sh: Xvfb did not start on $display" >&2; exit 1; }
    sleep 0.05
done

export DISPLAY=$display QT_QPA_PLATFORM=xcb KESTRAVA_EXIT_AFTER_FIRST_FRAME=1 XDG_RUNTIME_DIR=$runtime
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
"$build/bench/startup" "$runs" \
    "kestrava=$build/kestrava" \
    "reference=$build/bench/startup_reference" \
    "empty=$build/bench/startup_reference,empty"
