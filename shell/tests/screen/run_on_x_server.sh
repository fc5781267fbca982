#!/usr/bin/env bash
# Runs a test program on the X11 platform of Qt, on a virtual X server of its own with a
# window manager: Xvfb with a screen of the size QV_TEST_SCREEN gives (WIDTHxHEIGHT) and
# openbox on it. Each run takes a free display of its own, so that several run at once.
#   QV_TEST_SCREEN=1280x800 run_on_x_server.sh PROGRAM [ARGUMENTS...]
# Without QV_TEST_SCREEN, and when the program is only asked for its list of tests, the
# program runs as it is, without a display. The environment (sanitizer options and the
# like) is passed on; the display and the platform are set. Xvfb and openbox are stopped
# when the program ends, whatever way it ends. A missing Xvfb or openbox fails the run.
set -u

if [ -z "${QV_TEST_SCREEN:-}" ]; then
    exec "$@"
fi
for arg in "$@"; do
    if [ "$arg" = "--gtest_list_tests" ]; then
        exec "$@"
    fi
done

fail() {
    echo "run_on_x_server: $*" >&2
    exit 1
}

case "$QV_TEST_SCREEN" in
[1-9]*x[1-9]*) ;;
*) fail "QV_TEST_SCREEN is \"$QV_TEST_SCREEN\", not WIDTHxHEIGHT" ;;
esac
command -v Xvfb >/dev/null || fail "Xvfb is not installed (Debian package xvfb; scripts/setup.sh installs it)"
command -v openbox >/dev/null || fail "openbox is not installed (Debian package openbox; scripts/setup.sh installs it)"

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-x-server.XXXXXX") || fail "cannot make a temporary folder"
xvfb_pid=
wm_pid=
stop() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Xvfb picks a free display and writes its number to the descriptor once it accepts
# clients.
Xvfb -displayfd 3 -screen 0 "${QV_TEST_SCREEN}x24" -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 200); do
    display=$(tr -dc '0-9' <"$work/display")
    [ -n "$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$display" ]; then
    cat "$work/xvfb.log" >&2
    fail "Xvfb did not start"
fi
export DISPLAY=":$display"

# openbox with its installed settings only (none of the user's), telling when it manages
# the screen.
mkdir -p "$work/config" "$work/cache"
XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
    [ -e "$work/wm-ready" ] && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
done
if [ ! -e "$work/wm-ready" ]; then
    cat "$work/openbox.log" >&2
    fail "openbox did not start on display $DISPLAY"
fi

QT_QPA_PLATFORM=xcb "$@"
status=$?
exit "$status"
