#!/usr/bin/env bash
# The editor's shell in the real app: the window opens at 1500 x 900 with no splash; the logo, the
# panels and the gaps between them show in their colours in a kept screenshot; a click on Link
# either switches it on or shows the "Link" alert, which Return closes, and leaves it off; a close
# request quits with 0. The app runs twice in network namespaces of its own, so Link's datagrams
# never leave the machine: once with a loopback that carries multicast (Link switches on), once
# with none (the alert). Where no namespace can be made, the shell is checked without the click.
set -uo pipefail
source "$(dirname "$0")/ui_lib.sh"

ui_begin "${1:?build folder}"
ui_start_display
ui_start_jack

readonly BACKGROUND=111213 PANEL=1B1C1E LOGO=3AB4FF GLOW=22B8E6 CONTROL=2C2D30 TABLE=07090D

expect_pixel() {
    local file="$1" x="$2" y="$3" colour="$4" what="$5" seen
    seen="$(ui_px "$file" "$x" "$y")"
    [[ "$seen" == "$colour" ]] || ui_fail "$what: pixel ($x, $y) is $seen, expected $colour (see $file)"
}

check_shell() {
    local shot="$1" logo
    logo="$(ui_count_in "$shot" 16 8 110 26 "$LOGO")"
    [[ "$logo" -gt 100 ]] || ui_fail "only $logo logo-coloured pixels in the logo's area"

    # At 1500 x 900: deck A (8, 42, 579, 453), mixer (595, ...), deck B (913, ...), browser (8, 503, 1484, 389).
    # The decks' pixels lie in the gap between the overview and the control block (panel y 221).
    expect_pixel "$shot" 300 263 "$PANEL" "deck A"
    expect_pixel "$shot" 750 57 "$PANEL" "mixer, between its strip letters"
    expect_pixel "$shot" 1200 263 "$PANEL" "deck B"
    expect_pixel "$shot" 230 700 "$PANEL" "browser, between its sidebar and its table"
    expect_pixel "$shot" 750 700 "$TABLE" "the browser's table"
    expect_pixel "$shot" 1400 860 "$TABLE" "the table's lower right corner, where a splash would show"
    expect_pixel "$shot" 591 268 "$BACKGROUND" "gap between deck A and the mixer"
    expect_pixel "$shot" 909 268 "$BACKGROUND" "gap between the mixer and deck B"
    expect_pixel "$shot" 750 499 "$BACKGROUND" "gap above the browser"
    expect_pixel "$shot" 750 896 "$BACKGROUND" "margin below the browser"
    expect_pixel "$shot" 1287 21 "$CONTROL" "Link's box, off"
}

# Clicks Link and waits for its outcome: prints "on" or "alert <window>".
click_link() {
    ui_click 1326 21
    ui_move 700 700 # no hover on the box
    local _ alert
    for _ in $(seq 1 50); do
        alert="$(xdotool search --onlyvisible --name '^Link$' 2>/dev/null | head -n 1)"
        [[ -n "$alert" ]] && { echo "alert $alert"; return; }
        ui_screenshot "$UI_WORK/link.png"
        [[ "$(ui_px "$UI_WORK/link.png" 1287 21)" == "$GLOW" ]] && { echo on; return; }
        sleep 0.1
    done
    echo none
}

close_alert() {
    local alert="$1" _
    sleep 0.3
    import -window root "$UI_ARTEFACTS/ui-shell-link-alert.png" 2>/dev/null
    xdotool windowfocus --sync "$alert" 2>/dev/null
    xdotool key Return
    for _ in $(seq 1 50); do
        xdotool search --onlyvisible --name '^Link$' >/dev/null 2>&1 || break
        sleep 0.1
    done
    xdotool search --onlyvisible --name '^Link$' >/dev/null 2>&1 && ui_fail "the Link alert did not close on Return"
    ui_screenshot "$UI_WORK/link.png"
    expect_pixel "$UI_WORK/link.png" 1287 21 "$CONTROL" "Link's box after the failed switch-on"
}

run_app() {
    local mode="$1" outcome
    UI_NETWORK="$mode"
    rm -rf "${XDG_CONFIG_HOME:?}"/* # each run starts as a new user, Link off
    ui_start_app
    ui_wait_window
    echo "$mode: window $UI_WINDOW ${UI_WINDOW_W}x${UI_WINDOW_H}, editor at ($UI_EDITOR_X, $UI_EDITOR_Y)"

    local shot="$UI_ARTEFACTS/ui-shell.png"
    [[ "$mode" == none ]] && shot="$UI_WORK/shell-offline.png"
    ui_screenshot "$shot"
    check_shell "$shot"

    if [[ "$mode" == host ]]; then
        echo "SKIPPED the Link click: no network namespace here, and Link would announce itself on the machine's network"
    else
        outcome="$(click_link)"
        case "$mode/$outcome" in
            loopback/on)
                cp "$UI_WORK/link.png" "$UI_ARTEFACTS/ui-shell-link-on.png"
                echo "$mode: Link switched on"
                ;;
            none/alert*)
                close_alert "${outcome#alert }"
                echo "$mode: Link could not join; the alert closed on Return and the toggle is off"
                ;;
            *)
                ui_fail "$mode: a click on Link ended with '$outcome'"
                ;;
        esac
    fi

    ui_close_app
    local code=$?
    [[ $code -eq 0 ]] || ui_fail "$mode: app exited with $code"
}

if ui_private_network; then
    run_app loopback
    run_app none
else
    run_app host
fi
echo "ui shell test passed"
