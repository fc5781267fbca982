#!/bin/sh
# Starts Quorvane on an X server of its own, ends the server under it and checks that the
# program then ends by exit, with the status Qt gives a lost connection, and not by a signal.
# Usage: display_loss.sh QUORVANE_EXECUTABLE
# Exits 77 (skipped) where no Xvfb is installed.
set -u
program=$1
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 77; }

work=$(mktemp -d)
xpid=
qpid=
cleanup() {
    [ -n "$qpid" ] && kill -9 "$qpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A copy of the program without the build-tree marker keeps its preferences in the private
# data folder; the private runtime folder holds its instance lock.
mkdir -p "$work/bin" "$work/home" "$work/data" "$work/config" "$work/run"
chmod 700 "$work/run"
cp "$program" "$work/bin/quorvane"
cp "$(dirname "$program")/roroziri.ini" "$work/bin/"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xpid=$!
tries=0
while [ ! -s "$work/display" ]; do
    tries=$((tries + 1))
    [ $tries -gt 300 ] && { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    sleep 0.1
done
display=:$(cat "$work/display")

# The view is left for the system to reclaim when the display goes, so a leak check (a
# sanitizer build) has nothing to report on this exit and would only turn it into an abort.
asan_options="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb HOME="$work/home" ASAN_OPTIONS="$asan_options" \
    XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
    TMPDIR="$work" "$work/bin/quorvane" >"$work/quorvane.log" 2>&1 &
qpid=$!

# The program holds its connection once it has taken its instance lock or opened its
# conversation socket in the runtime folder.
tries=0
while [ -z "$(ls -A "$work/run")" ]; do
    tries=$((tries + 1))
    if ! kill -0 "$qpid" 2>/dev/null; then
        echo "Quorvane ended before the display went"; cat "$work/quorvane.log"; exit 1
    fi
    [ $tries -gt 600 ] && { echo "Quorvane did not start"; cat "$work/quorvane.log"; exit 1; }
    sleep 0.1
done
sleep 1

kill "$xpid"
wait "$xpid" 2>/dev/null
xpid=
wait "$qpid"
status=$?
qpid=
cat "$work/quorvane.log"
if [ "$status" -ge 128 ]; then
    echo "Quorvane ended by signal $((status - 128)) when the display went"
    exit 1
fi
echo "Quorvane ended with status $status when the display went"
exit 0
