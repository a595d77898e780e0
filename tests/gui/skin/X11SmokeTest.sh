#!/bin/sh
# The gallery under a real X server and window manager: maximize and restore
# by double-clicking the title bar, drag it, resize from the right edge, open a
# menu, close with the close button.
# Judged by window geometry and by pixels of screenshots of the screen.
# Usage: X11SmokeTest.sh GALLERY [SCREENSHOT_DIR]. Exits 77 (skipped) when
# xvfb-run, openbox, xdotool or ImageMagick's import are missing.
set -eu

if [ "${1:-}" != "--inside" ]; then
    for tool in xvfb-run openbox xdotool import; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "X11SmokeTest: $tool is missing, skipped"
            exit 77
        fi
    done
    exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" --inside "$@"
fi
shift
gallery=$1
shots=${2:-$(mktemp -d)}
mkdir -p "$shots"
unset QT_QPA_PLATFORM

fail() {
    echo "X11SmokeTest: $*" >&2
    import -window root "$shots/failure.png" 2>/dev/null || true
    echo "X11SmokeTest: screenshots in $shots" >&2
    exit 1
}

# The colour of one screen pixel as "r,g,b".
pixel() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | head -n 1
}

geometry() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    echo "$X $Y $WIDTH $HEIGHT"
}

# Runs the command until it succeeds, at most SECONDS long: "within 5 cmd args".
within() {
    tries=$(($1 * 20))
    shift
    while ! "$@" 2>/dev/null; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.05
    done
}

geometry_is() { [ "$(geometry)" = "$1" ]; }
geometry_is_not() { [ "$(geometry)" != "$1" ]; }
# The same geometry twice, a moment apart: the window manager is done with it.
geometry_settled() {
    first=$(geometry)
    sleep 0.2
    [ "$(geometry)" = "$first" ]
}
pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }

openbox >/dev/null 2>&1 &
wm=$!
within 10 xdotool get_num_desktops >/dev/null || fail "the window manager did not start"
"$gallery" --ui-style WinXP >/dev/null 2>&1 &
app=$!
trap 'kill $app $wm 2>/dev/null || true' EXIT

wid=$(timeout 20 xdotool search --sync --onlyvisible --name "Varnel skin gallery - WinXP" | head -n 1)
[ -n "$wid" ] || fail "the gallery window did not appear"
within 5 geometry_settled || fail "the window did not settle"
normal=$(geometry)
echo "normal: $normal"
import -window root "$shots/normal.png"

# Double-click on the title bar, away from the buttons: maximized into the
# work area (the whole screen, as there is no panel).
xdotool mousemove --window "$wid" 80 12 click --repeat 2 --delay 60 1
within 5 geometry_is "0 0 1024 768" || fail "not maximized into the work area: $(geometry)"
maximized=$(geometry)
echo "maximized: $maximized"
# The window's right border is drawn at the screen's right edge.
within 5 pixel_is 1023 400 "0,44,200" || fail "no WinXP border at the right edge: $(pixel 1023 400)"
import -window root "$shots/maximized.png"

xdotool mousemove --window "$wid" 80 12 click --repeat 2 --delay 60 1
within 5 geometry_is "$normal" || true
restored=$(geometry)
echo "restored: $restored"
[ "$restored" = "$normal" ] || fail "not restored: $restored, was $normal"

# Dragging the title bar moves the window (through the window manager).
xdotool mousemove --window "$wid" 150 12 mousedown 1
sleep 0.2
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove_relative -- 10 5
    sleep 0.05
done
xdotool mouseup 1
within 5 geometry_is_not "$restored" || true
within 5 geometry_settled || true
moved=$(geometry)
echo "dragged: $moved"
# The drag starts once the mouse has gone a few pixels; the rest is followed.
set -- $moved
mx=$1
my=$2
set -- $normal
dx=$((mx - $1))
dy=$((my - $2))
[ $dx -ge 80 ] && [ $dx -le 100 ] && [ $dy -ge 40 ] && [ $dy -le 50 ] && [ "$3 $4" = "420 300" ] ||
    fail "dragging by 100,50 moved the window by $dx,$dy: $moved"
xdotool windowmove "$wid" "$1" "$2"
within 5 geometry_settled || true
restored=$(geometry)

# The right edge resizes the window.
xdotool mousemove --window "$wid" 418 150 mousedown 1
sleep 0.2
for step in 1 2 3 4 5; do
    xdotool mousemove_relative -- 10 0
    sleep 0.05
done
xdotool mouseup 1
within 5 geometry_is_not "$restored" || true
within 5 geometry_settled || true
resized=$(geometry)
echo "resized: $resized"
set -- $resized
[ "$3" -ge 460 ] && [ "$3" -le 470 ] && [ "$4" = 300 ] || fail "the right edge did not resize: $resized"
xdotool windowsize "$wid" 420 300
within 5 geometry_settled || true
restored=$(geometry)

# The File menu under the menu bar: the title bar is 29 pixels high.
set -- $restored
left=$1
top=$2
width=$3
before=$(pixel $((left + 60)) $((top + 29 + 22 + 8)))
xdotool mousemove --window "$wid" 15 40 click 1
within 5 pixel_is $((left + 60)) $((top + 29 + 22 + 8)) "255,255,255" || true
import -window root "$shots/menu.png"
after=$(pixel $((left + 60)) $((top + 29 + 22 + 8)))
echo "under the menu bar: $before, with the menu open: $after"
[ "$after" = "255,255,255" ] && [ "$before" != "$after" ] || fail "the File menu did not open"
xdotool key Escape
within 5 pixel_is $((left + 60)) $((top + 29 + 22 + 8)) "$before" || fail "Escape did not close the menu"

# The close button: the rightmost, 21 pixels wide, 2 in from the frame's edge.
xdotool mousemove --window "$wid" $((width - 3 - 2 - 11)) 15 click 1
i=0
while kill -0 $app 2>/dev/null; do
    i=$((i + 1))
    [ $i -lt 50 ] || fail "the window did not close"
    sleep 0.1
done
wait $app || fail "the gallery did not exit cleanly"
echo "X11SmokeTest: passed"
