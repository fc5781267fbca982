#!/usr/bin/env bash
# Runs GRAPHYTE against the stand-in trace server on a virtual display,
# chooses Edit > Paste and File > Save As, and leaves a screenshot of the
# chart, the saved ".wmf" and ImageMagick's rendering of it in OUT.
# Needs xvfb, xdotool and imagemagick (with its WMF reader).
# Usage: look_under_xvfb.sh BUILD_FOLDER [OUT]
set -euo pipefail
build=${1:?build folder}
out=${2:-$(mktemp -d)}
mkdir -p "$out"
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
export DISPLAY=:${QV_XVFB_DISPLAY:-77}

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
sleep 1.5
"$build/plotassist/graphyte_trace_server" 120 >/dev/null & pids+=($!)
sleep 0.5
"$build/bin/graphyte" & pids+=($!)
sleep 2

# The window opens at 218,122; its menu bar holds "File" and "Edit".
xdotool mousemove 287 133 click 1; sleep 0.7            # Edit
xdotool key Up Return; sleep 2                            # Paste (last item)
import -window root "$out/pasted.png"
xdotool mousemove 242 133 click 1; sleep 0.7            # File
xdotool key Down Return; sleep 1.5                        # Save As...
xdotool key ctrl+a; xdotool type --delay 20 "$out/chart"; xdotool key Return; sleep 1.5
convert "$out/chart.wmf" "$out/chart_wmf.png"
echo "screenshot: $out/pasted.png  metafile: $out/chart.wmf  rendered: $out/chart_wmf.png"
