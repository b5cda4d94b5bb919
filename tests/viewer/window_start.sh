#!/bin/sh
# Starts peldo in DIR under a fresh Xvfb server with standard input from
# /dev/null, as a desktop menu starts it, and types KEYS... into its window
# with xdotool, one xdotool key argument list per KEYS word group separated
# by "--wait-index" (wait until glosa.lex exists before going on) or
# "--cut-glosa" (truncate the glosa file to nothing).
# Prints the viewer's exit status; its output goes to DIR/out and DIR/err.
# usage: window_start.sh PELDO DIR KEYS...
set -u
PELDO=$1 DIR=$2
shift 2
cd "$DIR" || exit 2
rm -f display
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>display 2>xvfb.log &
xpid=$!
trap 'kill $xpid 2>/dev/null' EXIT
i=0
while [ ! -s display ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s display ] || { echo "no X server"; exit 2; }
DISPLAY=:$(cat display)
export DISPLAY
unset BGI_DISPLAY BGI_KEYS SDL_VIDEODRIVER
"$PELDO" </dev/null >out 2>err &
ppid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^peldo' | tail -n 1)
[ -n "$win" ] || { echo "no window"; kill $ppid; exit 2; }
xdotool windowfocus --sync "$win" 2>/dev/null || true
for k in "$@"; do
    if [ "$k" = --wait-index ]; then
        i=0
        while [ ! -e glosa.lex ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
        sleep 0.3
        continue
    fi
    if [ "$k" = --cut-glosa ]; then
        : > glosa
        continue
    fi
    xdotool key --delay 50 $k
done
i=0
while kill -0 $ppid 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill $ppid 2>/dev/null && { echo "still running"; exit 2; }
wait $ppid
echo $?
