#!/usr/bin/env bash
# Runs a scripted session of the real program under valgrind's memcheck on a private X server: start, typing,
# the list, About round trips, minimize and restore, close by the title bar. Fails on a memcheck error or a
# definite leak whose stack passes through the program's own code; errors inside the libraries are counted only.
#   tests/valgrind_session.sh [BUILD_DIR [DISPLAY [ABOUT_ROUND_TRIPS]]]    (DISPLAY: by default one Xvfb finds free)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
display=${2:-}
roundTrips=${3:-5}
program=$build/kestrava
work=$(mktemp -d)
log=$work/memcheck.log
pids=()

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# 77: CTest counts the run as skipped.
for tool in valgrind Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "valgrind_session: $tool is missing" >&2; exit 77; }
done
[ -x "$program" ] || { echo "valgrind_session: build $program first" >&2; exit 2; }

# Without a display named, Xvfb takes a free one itself and writes its number once it accepts connections, so
# runs that start together never race for one.
if [ -n "$display" ]; then
    Xvfb "$display" -screen 0 1024x768x24 -noreset -nolisten tcp >/dev/null 2>&1 &
else
    Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
fi
pids+=($!)
if [ -z "$display" ]; then
    for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
    display=:$(cat "$work/display")
    [ "$display" != : ] || { echo "valgrind_session: Xvfb did not start" >&2; exit 1; }
fi
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# The window manager announces itself on the root window once it manages windows.
for _ in $(seq 300); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# A library may fork a helper (D-Bus does, without a session bus); the copy's exit report would say nothing.
valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --child-silent-after-fork=yes --num-callers=40 --log-file="$log" "$program" &
session=$!
pids+=("$session")

# The program under memcheck runs some fifty times slower, but it takes the clicks and keys in the order they
# come, however fast they come: the script waits only where what it does next depends on the screen's state, a
# window shown or gone.

# Prints the ids of the shown windows whose name matches. xdotool ends on the X error a window raises that goes
# away while it looks at it; the search is made again then.
shown() {
    local found
    for _ in $(seq 50); do
        found=$(xdotool search --onlyvisible --name "$1" 2>&1) || true
        case $found in
        *"X Error"*) sleep 0.1 ;;
        *) printf '%s' "$found"; return ;;
        esac
    done
    echo "valgrind_session: xdotool kept failing: $found" >&2
    exit 1
}
# Waits for a shown window whose name matches, and prints its id.
window() {
    local id
    for _ in $(seq 3000); do
        id=$(shown "$1" | head -1)
        [ -z "$id" ] || { echo "$id"; return; }
        sleep 0.1
    done
    echo "valgrind_session: no window named $1 appeared" >&2
    exit 1
}
# Waits until no window whose name matches is shown.
gone() {
    local ids
    for _ in $(seq 3000); do
        ids=$(shown "$1") || exit 1
        [ -n "$ids" ] || return 0
        sleep 0.1
    done
    echo "valgrind_session: the window named $1 stayed" >&2
    exit 1
}
# With VALGRIND_SESSION_SHOTS=DIR, the screen at each step is kept there, to look at.
shot() {
    [ -z "${VALGRIND_SESSION_SHOTS:-}" ] || import -window root "$VALGRIND_SESSION_SHOTS/$1.png"
}
click() { xdotool mousemove "$1" "$2" click "${3:-1}"; }
keys() { xdotool key --delay 150 "$@"; }

lookup=$(window '^Kestrava$')
read -r left top < <(xdotool getwindowgeometry "$lookup" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
# Positions in the window, in pixels: the layout's twips over 15.
searchBox=(  $((left + 180)) $((top + 50)) )
aboutButton=($((left + 440)) $((top + 50)) )
minimize=(   $((left + 834)) $((top + 13)) )
close=(      $((left + 858)) $((top + 13)) )
item() { echo $((left + 40)) $((top + 79 + 13 * $1)); }

echo "valgrind_session: typing"
click "${searchBox[@]}"
keys m o v BackSpace j n z Delete l o o p n
keys ctrl+a ctrl+c BackSpace ctrl+v Home shift+End x
shot 1-typed
echo "valgrind_session: the list"
for row in 3 17 29 3; do click $(item "$row"); done
click $(item 5) 3
keys Down Down Up End Home m s
shot 2-list
keys Tab Tab Tab
echo "valgrind_session: $roundTrips About round trips"
for _ in $(seq "$roundTrips"); do
    click "${aboutButton[@]}"
    about=$(window '^关于')
    shot 3-about
    read -r aboutLeft aboutTop < <(xdotool getwindowgeometry "$about" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
    click $((aboutLeft + 90)) $((aboutTop + 90))
    gone '^关于'
done
shot 4-back
echo "valgrind_session: minimize and restore"
click "${minimize[@]}"
gone '^Kestrava$'
xdotool windowactivate --sync "$lookup"
window '^Kestrava$' >/dev/null
keys a d
shot 5-restored
echo "valgrind_session: close"
click "${close[@]}"

status=0
timeout 300 tail --pid="$session" -f /dev/null || { echo "valgrind_session: the program did not end" >&2; exit 1; }
wait "$session" || status=$?

# memcheck reports in blocks separated by a line holding only its prefix. A block is the program's own when one
# of its four innermost frames lies in a source file of ours: the fault is in our code, or our code made the
# allocation that leaked. (Our main() also stands at the bottom of every library's stack; that does not count.)
sources=$(for folder in about forms frame lookup; do (cd "$folder" && ls -- *.cpp *.h); done | sed 's/\./\\./g' | tr '\n' '|')
export OURS="\((${sources}main\.cpp):[0-9]+\)"
ourBlocks=$(awk '
    BEGIN { ours = ENVIRON["OURS"] }
    function flush() {
        if (isError && ourFrame)
            print block
        block = ""; isError = 0; frames = 0; ourFrame = 0
    }
    /^==[0-9]+== $/ { flush(); next }
    { block = block $0 "\n" }
    /Invalid|uninitialised|Mismatched|definitely lost|overlap/ { isError = 1 }
    / (at|by) 0x/ { if (++frames <= 4 && $0 ~ ours) ourFrame = 1 }
    END { flush() }
' "$log")

grep -E "ERROR SUMMARY|definitely lost:|indirectly lost:|possibly lost:|still reachable:" "$log" | sed 's/^==[0-9]*== */memcheck: /'
echo "valgrind_session: the program ended with status $status"
if [ -n "$ourBlocks" ]; then
    echo "valgrind_session: errors or definite leaks in the program's own code:"
    echo "$ourBlocks"
    exit 1
fi
echo "valgrind_session: no error and no definite leak in the program's own code"
[ "$status" -eq 0 ]
