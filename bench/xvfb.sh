#!/usr/bin/env bash
# Runs a command on a private Xvfb (1024 × 768, 24 bits), with the X platform and no scaling, and ends the server
# after it. The display is KESTRAVA_BENCH_DISPLAY if set, else one that Xvfb finds free (-displayfd: runs that start
# together never race for one).
#   bench/xvfb.sh COMMAND [ARGUMENT...]
set -euo pipefail

display=${KESTRAVA_BENCH_DISPLAY:-}
runtime=$(mktemp -d)
if [ -n "$display" ]; then
    Xvfb "$display" -screen 0 1024x768x24 -noreset -nolisten tcp >/dev/null 2>&1 &
else
    Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$runtime/display" >/dev/null 2>&1 &
fi
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 200); do
    if [ -z "$display" ] && [ -s "$runtime/display" ]; then
        display=:$(cat "$runtime/display")
        rm "$runtime/display"
    fi
    [ -n "$display" ] && [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "xvfb.sh: Xvfb did not start${display:+ on $display}" >&2; exit 1; }
    sleep 0.05
done

export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
"$@"
