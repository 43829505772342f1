# A private X display for tests: Xvfb plus openbox (JUCE's alert windows and popup menus need a
# window manager's atoms). Started and stopped by process id.
start_display() {
    if ! command -v Xvfb >/dev/null; then
        echo "Xvfb missing" >&2
        return 1
    fi
    local n
    for n in $(seq 90 140); do
        if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
            break
        fi
    done
    Xvfb ":$n" -screen 0 2600x1700x24 -noreset -nolisten tcp >/dev/null 2>&1 &
    QUIBE_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 100); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    openbox >/dev/null 2>&1 &
    QUIBE_WM_PID=$!
    sleep 0.5
}

stop_display() {
    [[ -n "${QUIBE_WM_PID:-}" ]] && kill "$QUIBE_WM_PID" 2>/dev/null || true
    [[ -n "${QUIBE_XVFB_PID:-}" ]] && kill "$QUIBE_XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
}
