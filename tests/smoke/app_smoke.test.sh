#!/usr/bin/env bash
# End to end: the built app starts on a JACK dummy device and a private X display, opens its
# window, connects its four output ports, quits cleanly on a close request and leaves its
# settings file. Every server is started and stopped by its process id.
set -uo pipefail

build="${1:?build folder}"
app="$(ls "$build"/Quibe_artefacts/*/Standalone/Quibe 2>/dev/null | head -n 1)"
[[ -x "$app" ]] || { echo "app not built"; exit 1; }

for tool in jackd jack_lsp Xvfb openbox wmctrl xdotool xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps installs it)"; exit 1; }
done

work="$(mktemp -d /tmp/quibe-smoke.XXXXXX)"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_CONFIG_HOME"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    sleep 0.2
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; jack_lsp -c 2>/dev/null | head -40; [[ -f "$work/app.log" ]] && tail -n 40 "$work/app.log"; exit 1; }

# A display of our own, whatever the caller has.
for n in $(seq 150 199); do
    [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]] && break
done
Xvfb ":$n" -screen 0 2600x1700x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$n"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
openbox >"$work/wm.log" 2>&1 &
pids+=($!)

# A JACK server of our own, with the four playback ports the master and cue pairs need.
export JACK_DEFAULT_SERVER="quibe-smoke-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -P 4 -C 2 >"$work/jack.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { cat "$work/jack.log"; fail "jackd did not start"; }

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)

window=""
for _ in $(seq 1 200); do
    window="$(xdotool search --onlyvisible --name '^Quibe$' 2>/dev/null | head -n 1)"
    [[ -n "$window" ]] && break
    kill -0 "$app_pid" 2>/dev/null || fail "app exited early"
    sleep 0.1
done
[[ -n "$window" ]] || fail "no window"
echo "window $window: $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"

connected=0
for _ in $(seq 1 100); do
    connected="$(jack_lsp -c 2>/dev/null | awk '/^[^ ]/ { port = $0 } /^ +system:playback_/ && port !~ /^system:/ { n++ } END { print n + 0 }')"
    [[ "$connected" -ge 4 ]] && break
    sleep 0.1
done
jack_lsp -c | grep -A1 "^JUCEJack\|^Quibe" | head -n 12
[[ "$connected" -ge 4 ]] || fail "only $connected output ports connected"

# A polite close request through the window manager, as the title bar's close button sends.
wmctrl -i -c "$window" || fail "close request not sent"
for _ in $(seq 1 150); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
    fail "app did not quit on the close request"
fi
wait "$app_pid"
code=$?
[[ $code -eq 0 ]] || fail "app exited with $code"

[[ -s "$XDG_CONFIG_HOME/Quibe.settings" ]] || fail "no settings file in $XDG_CONFIG_HOME"
grep -q "filterState" "$XDG_CONFIG_HOME/Quibe.settings" || fail "settings file holds no processor state"
echo "smoke test passed"
