#!/usr/bin/env bash
# End to end: the built app starts on a JACK dummy device and a private X display, opens its
# window, registers its four output ports under its own name ("Quibe:out_1" .. "Quibe:out_4") and
# connects them, quits cleanly on a close request and leaves its settings file. Every server is
# started and stopped by its process id (ui_lib.sh).
set -uo pipefail
source "$(dirname "$0")/ui_lib.sh"

ui_begin "${1:?build folder}"
ui_start_display
ui_start_jack
ui_start_app
ui_wait_window
echo "window $UI_WINDOW: $(xdotool getwindowgeometry "$UI_WINDOW" | tr '\n' ' ')"

connected=0
for _ in $(seq 1 100); do
    connected="$(jack_lsp -c 2>/dev/null | awk '/^[^ ]/ { port = $0 } /^ +system:playback_/ && port !~ /^system:/ { n++ } END { print n + 0 }')"
    [[ "$connected" -ge 4 ]] && break
    sleep 0.1
done
jack_lsp -c | grep -A1 "^Quibe:" | head -n 12
[[ "$connected" -ge 4 ]] || ui_fail "only $connected output ports connected"

for port in 1 2 3 4; do
    jack_lsp | grep -qx "Quibe:out_$port" || ui_fail "no port Quibe:out_$port (ports: $(jack_lsp | tr '\n' ' '))"
done

ui_close_app
code=$?
[[ $code -eq 0 ]] || ui_fail "app exited with $code"

[[ -s "$XDG_CONFIG_HOME/Quibe.settings" ]] || ui_fail "no settings file in $XDG_CONFIG_HOME"
grep -q "filterState" "$XDG_CONFIG_HOME/Quibe.settings" || ui_fail "settings file holds no processor state"
echo "smoke test passed"
