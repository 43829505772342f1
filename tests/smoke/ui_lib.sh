#!/usr/bin/env bash
# What the tests of the real app share: a private X display with a window manager, a JACK dummy
# server with the four playback ports the master and cue pairs need, the app in a temporary
# HOME, screenshots, pixel reads and input. Source it from a tests/**/*.test.sh:
#
#   source "$(dirname "$0")/../smoke/ui_lib.sh"   # (or "$(dirname "$0")/ui_lib.sh" in tests/smoke)
#   ui_begin "$1"          # the build folder: finds the app, makes $UI_WORK and $HOME, sets the exit
#                          # trap. Call it first: it may start the script again (below), once.
#   ui_start_display       # Xvfb + openbox on a display Xvfb picks; exports DISPLAY
#   ui_start_jack          # jackd -d dummy -r 48000 -p 256 -P 4 under a server name of its own
#   ui_start_app [args]    # the app; $UI_APP_PID, its output in $UI_WORK/app.log. UI_NETWORK
#                          # chooses its network: host (the default; for tests that never switch
#                          # Link on), loopback (a namespace of its own whose loopback carries
#                          # multicast, so Link joins and nothing leaves the machine) or none (a
#                          # namespace without a working interface, so Link cannot join);
#                          # ui_private_network says whether the last two can be made here
#   ui_wait_window         # $UI_WINDOW (the window titled "Quibe"), $UI_EDITOR_X/Y (the editor's
#                          # top-left inside it, found from the window's size and the editor's)
#   ui_screenshot F.png    # the window as it is on screen; kept files go under $UI_ARTEFACTS
#   ui_pixel F.png X Y     # prints the pixel's colour as RRGGBB
#   ui_count F.png X Y W H RRGGBB   # prints how many pixels of the area have exactly that colour
#   ui_click X Y           # a left click at editor coordinates
#   ui_close_app           # a close request as the title bar sends it; returns the app's exit code
#   ui_fail "why"          # prints why, the app's and JACK's last words, and exits 1
#
# Where it can, the test runs in a mount namespace with a /dev/shm of its own, so JACK servers of
# tests running side by side never meet. Everything is started in the background and stopped by
# its process id at exit: the app first,
# then jackd, each with SIGTERM and up to 5 s to go before SIGKILL (a jackd killed outright keeps
# its slot in JACK's registry of named servers, and after eight such slots no server starts on the
# machine), then openbox and Xvfb.

UI_EDITOR_W=1500
UI_EDITOR_H=900

ui_begin() {
    UI_BUILD="${1:?build folder}"

    # JACK servers on one machine share /dev/shm (their registry, sockets and semaphores), and
    # clients of two servers started side by side fail now and then. Where a mount namespace can
    # be made, the test runs again inside one with a /dev/shm of its own.
    if [[ -z "${UI_PRIVATE_SHM:-}" ]] && command -v unshare >/dev/null && unshare -m true 2>/dev/null; then
        export UI_PRIVATE_SHM=1
        exec unshare -m --propagation private bash -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec bash "$0" "$1"' "$0" "$UI_BUILD"
    fi
    UI_APP="$(ls "$UI_BUILD"/Quibe_artefacts/*/Standalone/Quibe 2>/dev/null | head -n 1)"
    [[ -x "$UI_APP" ]] || { echo "app not built"; exit 1; }

    local tool
    for tool in jackd jack_lsp Xvfb openbox wmctrl xdotool xdpyinfo import convert; do
        command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps installs it)"; exit 1; }
    done

    UI_ARTEFACTS="$UI_BUILD/artefacts"
    mkdir -p "$UI_ARTEFACTS"
    UI_WORK="$(mktemp -d /tmp/quibe-ui.XXXXXX)"
    export HOME="$UI_WORK/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    mkdir -p "$XDG_CONFIG_HOME"

    UI_APP_PID=""
    UI_JACK_PID=""
    UI_WM_PID=""
    UI_XVFB_PID=""
    trap ui_end EXIT
}

# Stops one process we started: SIGTERM, up to 5 s to exit, only then SIGKILL.
ui_stop_pid() {
    local pid="$1"
    [[ -n "$pid" ]] || return 0
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    kill -TERM "$pid" 2>/dev/null
    local _
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "process $pid ignored SIGTERM for 5 s: SIGKILL"
        kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    return 0
}

ui_end() {
    ui_stop_pid "$UI_APP_PID"
    ui_stop_pid "$UI_JACK_PID"
    ui_stop_pid "$UI_WM_PID"
    ui_stop_pid "$UI_XVFB_PID"
    rm -rf "$UI_WORK"
}

ui_fail() {
    echo "FAIL: $*"
    [[ -f "$UI_WORK/app.log" ]] && tail -n 40 "$UI_WORK/app.log"
    [[ -f "$UI_WORK/jack.log" ]] && tail -n 10 "$UI_WORK/jack.log"
    exit 1
}

ui_start_display() {
    # Xvfb picks a free display itself and writes its number once it accepts clients, so tests
    # starting side by side never race for one.
    Xvfb -displayfd 9 -screen 0 2600x1700x24 -noreset -nolisten tcp 9>"$UI_WORK/display" >"$UI_WORK/xvfb.log" 2>&1 &
    UI_XVFB_PID=$!
    local _ n=""
    for _ in $(seq 1 100); do
        n="$(tr -dc '0-9' <"$UI_WORK/display" 2>/dev/null)"
        [[ -n "$n" ]] && break
        kill -0 "$UI_XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n "$n" ]] || ui_fail "Xvfb did not start: $(cat "$UI_WORK/xvfb.log")"
    export DISPLAY=":$n"
    xdpyinfo >/dev/null 2>&1 || ui_fail "Xvfb on $DISPLAY does not answer"
    # Without a window manager the framework's alert windows and menus fail on X atoms.
    openbox >"$UI_WORK/wm.log" 2>&1 &
    UI_WM_PID=$!
    sleep 0.3
}

ui_start_jack() {
    export JACK_DEFAULT_SERVER="quibe-ui-$$"
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -P 4 -C 2 >"$UI_WORK/jack.log" 2>&1 &
    UI_JACK_PID=$!
    local _
    for _ in $(seq 1 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
    jack_lsp >/dev/null 2>&1 || ui_fail "jackd did not start"
}

# Whether the app can run in a network namespace of its own (it still reaches the display and
# JACK through their sockets in the file system).
ui_private_network() {
    command -v unshare >/dev/null && command -v ip >/dev/null && unshare -n true 2>/dev/null
}

ui_start_app() {
    # In each case the shell or unshare replaces itself with the app, so the pid is the app's.
    case "${UI_NETWORK:-host}" in
        loopback)
            unshare -n sh -c 'ip link set lo up multicast on && ip route add 224.0.0.0/4 dev lo scope host && exec "$0" "$@"' \
                "$UI_APP" "$@" >"$UI_WORK/app.log" 2>&1 &
            ;;
        none)
            unshare -n "$UI_APP" "$@" >"$UI_WORK/app.log" 2>&1 &
            ;;
        *)
            "$UI_APP" "$@" >"$UI_WORK/app.log" 2>&1 &
            ;;
    esac
    UI_APP_PID=$!
}

ui_wait_window() {
    UI_WINDOW=""
    local _
    for _ in $(seq 1 200); do
        UI_WINDOW="$(xdotool search --onlyvisible --name '^Quibe$' 2>/dev/null | head -n 1)"
        [[ -n "$UI_WINDOW" ]] && break
        kill -0 "$UI_APP_PID" 2>/dev/null || ui_fail "app exited early"
        sleep 0.1
    done
    [[ -n "$UI_WINDOW" ]] || ui_fail "no window"
    sleep 0.5 # the first frames

    # The editor fills the window below the title bar, inside an even border.
    local geometry w h
    geometry="$(xdotool getwindowgeometry --shell "$UI_WINDOW")"
    w="$(sed -n 's/^WIDTH=//p' <<<"$geometry")"
    h="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
    UI_WINDOW_W="$w"
    UI_WINDOW_H="$h"
    UI_EDITOR_X=$(((w - UI_EDITOR_W) / 2))
    UI_EDITOR_Y=$((h - UI_EDITOR_H - UI_EDITOR_X))
}

ui_screenshot() {
    import -window "$UI_WINDOW" "$1" 2>"$UI_WORK/import.log" || ui_fail "no screenshot: $(cat "$UI_WORK/import.log")"
}

ui_pixel() {
    convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

ui_count() {
    local file="$1" x="$2" y="$3" w="$4" h="$5" colour="$6"
    convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- | grep -ci "#${colour}"
}

ui_click() {
    xdotool mousemove --window "$UI_WINDOW" $((UI_EDITOR_X + $1)) $((UI_EDITOR_Y + $2)) click 1
}

ui_close_app() {
    wmctrl -i -c "$UI_WINDOW" || ui_fail "close request not sent"
    local _
    for _ in $(seq 1 150); do
        kill -0 "$UI_APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$UI_APP_PID" 2>/dev/null && ui_fail "app did not quit on the close request"
    local code=0
    wait "$UI_APP_PID" || code=$?
    UI_APP_PID=""
    return $code
}
