#!/usr/bin/env bash
# Start-up to the first painted frame and memory after use, under a private Xvfb (xvfb.sh).
#   bench/startup.sh BUILD_DIR [RUNS] [USE_RUNS]
# First frame: kestrava, the floor and the minimal window of startup_reference, RUNS rotated rounds (default 31).
# After use: kestrava's window and the floor's after every entry was shown once, USE_RUNS rounds (default 11).
# Prints the runner's lines (startup.cpp); the after-use labels end in "-after-use".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
runs=${2:-31}
use_runs=${3:-11}

if [ -z "${KESTRAVA_IN_XVFB:-}" ]; then
    KESTRAVA_IN_XVFB=1 exec "$here/xvfb.sh" "$0" "$build" "$runs" "$use_runs"
fi
KESTRAVA_EXIT_AFTER_FIRST_FRAME=1 "$build/bench/startup" "$runs" \
    "kestrava=$build/kestrava" \
    "floor=$build/bench/lookup_floor" \
    "minimal=$build/bench/startup_reference"
"$build/bench/startup" "$use_runs" \
    "kestrava-after-use=$build/bench/after_use,program,$build/kestrava-window.so" \
    "floor-after-use=$build/bench/after_use_floor,floor"
