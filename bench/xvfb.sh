#!/usr/bin/env bash
# Runs a command on a private Xvfb (1024 × 768, 24 bits), with the X platform and no scaling, and ends the server
# after it. The display is KESTRAVA_BENCH_DISPLAY if set, else the first free one from :61 on.
#   bench/xvfb.sh COMMAND [ARGUMENT...]
set -euo pipefail

display=${KESTRAVA_BENCH_DISPLAY:-}
if [ -z "$display" ]; then
    for n in $(seq 61 160); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            display=":$n"
            break
        fi
    done
fi
[ -n "$display" ] || { echo "xvfb.sh: no free X display" >&2; exit 1; }

runtime=$(mktemp -d)
Xvfb "$display" -screen 0 1024x768x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "xvfb.sh: Xvfb did not start on $display" >&2; exit 1; }
    sleep 0.05
done

export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
"$@"
