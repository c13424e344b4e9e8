#!/bin/bash
# What Orca, the real screen reader, says of the lookup window: a manual trial, with its log lines (docs/reliability.md).
#
#   tests/orca_trial.sh [BUILD_DIR]
#
# Needs Debian's orca, xvfb, openbox, xdotool, dbus and python3-pyatspi. Starts its own Xvfb, openbox, session bus,
# accessibility bus and Orca (no speech synthesizer: Orca logs what it would say), then the program twice: once to
# Tab to the search box, type j n z, Tab away and back, minimize with the title bar's button and restore as a task
# bar does; once with the word JNZ. Prints Orca's SPEECH OUTPUT lines of each run, after the step that caused them.
set -u
# Orca runs once per user on the whole machine (it looks for other processes named orca).
if pgrep -u "$(id -u)" -x orca >/dev/null; then
    echo "orca_trial.sh: an Orca of this user is running already; it would not start a second" >&2
    exit 1
fi
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'kill $xvfb $wm 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
openbox >/dev/null 2>&1 &
wm=$!
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_DATA_HOME/orca" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Speech stays on, so that Orca logs what it says, without a synthesizer to say it.
printf 'import orca.speech\norca.speech._initSpeechServer = lambda *arguments: None\n' \
    >"$XDG_DATA_HOME/orca/orca-customizations.py"

# One run: Orca and the program with ARGUMENTS in a session of their own, then STEPS (a bash text, $program set).
trial() {
    local log=$work/orca.log
    printf '%s\n' "$1" >"$work/steps.sh"
    shift
    : >"$work/steps"
    dbus-run-session -- bash -c '
        work=$0
        /usr/libexec/at-spi-bus-launcher --launch-immediately & bus=$!
        sleep 1
        orca --disable braille --debug-file="$work/orca.log" >/dev/null 2>&1 & orca=$!
        sleep 4
        "$@" 2>/dev/null & program=$!
        sleep 3
        step() { echo "$(date +%H:%M:%S.%N) STEP: $*" >>"$work/steps"; }
        . "$work/steps.sh"
        sleep 5
        # Orca at times stops answering signals as it stalls in its speech generation.
        kill $program $orca $bus; sleep 1; kill -9 $orca 2>/dev/null; wait' "$work" "$@" 2>/dev/null
    sort "$work/steps" <(grep -a 'SPEECH OUTPUT' "$log") | sed -E 's/^([0-9:.]{15})[0-9]* ?-? ?/\1 /'
}

click() { # NAME: a left click in the middle of the control of that name
    /usr/bin/python3 - "$program" "$1" <<'EOF'
import subprocess, sys
import pyatspi
pid, name = int(sys.argv[1]), sys.argv[2]
app = next(a for a in pyatspi.Registry.getDesktop(0) if a and a.get_process_id() == pid)
def find(node):
    for child in node:
        if child is None:
            continue
        if child.name == name:
            return child
        found = find(child)
        if found:
            return found
e = find(app).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1"])
EOF
}
export -f click

echo "== typing, Tab, minimize and restore"
trial '
    for key in shift+Tab shift+Tab j n z Tab shift+Tab; do step key $key; xdotool key $key; sleep 1.5; done
    step minimize; click 最小化; sleep 3
    step restore; for w in $(xdotool search --pid $program); do xdotool windowactivate $w 2>/dev/null; done
    sleep 3' "$build/kestrava"
echo "== a start with a word"
trial 'step started with JNZ; sleep 15' "$build/kestrava" JNZ
