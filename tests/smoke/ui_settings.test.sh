#!/usr/bin/env bash
# The settings panel in the real app, on a JACK dummy device with four playback ports.
#
# Outputs: the gear opens the panel under it (kept as build/artefacts/ui-settings-panel.png) and a
# second click closes it. Choosing the cue "Off (previews play on the master)" leaves 2 of the
# app's JACK ports connected, and so does a restart (the choice was saved); choosing the second
# pair as the cue gives 4 again, and a restart keeps 4.
#
# MIDI learn with the test MIDI input (QUIBE_TEST_MIDI_FIFO): gear, "MIDI Learn...", a click on the
# crossfader, then "B0 07 40" written to the pipe maps controller 7 to it; the overlay shows the
# mapping's label (build/artefacts/ui-settings-learn.png); Esc leaves learn mode; after a quit the
# saved state holds the mapping. After a restart "B0 07 7F" moves the crossfader to 1, as the
# saved state shows after the next quit.
set -uo pipefail
source "$(dirname "$0")/ui_lib.sh"

ui_begin "${1:?build folder}"
ui_start_display
ui_start_jack

readonly PANEL=1B1C1E GLOW=22B8E6
STATE_TOOL="$UI_BUILD/quibe-state"
[[ -x "$STATE_TOOL" ]] || ui_fail "quibe-state not built"

# At 1500 x 900 the gear is at (1458, 8, 26, 26) and the panel at (1090, 42, 400, 514).
readonly GEAR_X=1471 GEAR_Y=21 PANEL_X=1090 PANEL_Y=42
# The gap between deck B and the browser, which the open panel covers.
readonly PROBE_X=1100 PROBE_Y=499

# Waits until the editor pixel (x, y) shows colour (or, with "!", any other); leaves the last
# screenshot in $2.
wait_pixel() {
    local x="$1" y="$2" colour="$3" shot="$4" _ seen
    for _ in $(seq 1 100); do
        ui_screenshot "$shot"
        seen="$(ui_px "$shot" "$x" "$y")"
        if [[ "$colour" == !* ]]; then
            [[ "$seen" != "${colour#!}" ]] && return 0
        else
            [[ "$seen" == "$colour" ]] && return 0
        fi
        sleep 0.1
    done
    return 1
}

# How many of the app's ports are connected to something (jack_lsp -c lists each port, then its
# connections indented).
connected_ports() {
    jack_lsp -c 2>/dev/null | awk '/^Quibe:/ { port = $0; next } /^[ \t]/ { if (port != "") seen[port] = 1; next } { port = "" }
                                   END { n = 0; for (p in seen) n++; print n }'
}

wait_ports() {
    local want="$1" _ n
    for _ in $(seq 1 100); do
        n="$(connected_ports)"
        [[ "$n" == "$want" ]] && return 0
        sleep 0.1
    done
    ui_fail "$n of the app's ports connected, expected $want: $(jack_lsp -c 2>&1 | tr '\n' ' ')"
}

start() {
    ui_start_app
    ui_wait_window
    ui_move 300 700
}

open_panel() {
    ui_click $GEAR_X $GEAR_Y
    ui_move 300 700
    wait_pixel $PROBE_X $PROBE_Y "$PANEL" "$UI_WORK/open.png" || ui_fail "the gear did not open the panel"
}

# Chooses item n (1: "Off", 2: the second pair) of the cue box's menu with the pointer.
choose_cue() {
    local n="$1"
    local _
    # A click a loaded sanitizer build missed is made again, as with the menu's items.
    for _ in 1 2 3; do
        ui_click $((PANEL_X + 90 + 145)) $((PANEL_Y + 126 + 14))
        ui_wait_menu && break
        echo "the cue box showed no menu after a click"
    done
    [[ -n "$(ui_menu_window)" ]] || ui_fail "the cue box opened no menu"
    sleep 0.5
    ui_menu_geometry || ui_fail "the cue box's menu went away"
    # Two items of equal height: the middle of item n lies at (2n - 1) / 4 of the menu's height.
    ui_choose_in_menu 40 $(((2 * n - 1) * UI_MENU_H / 4)) || ui_fail "the cue box's menu did not close on a press on item $n"
}

quit() {
    ui_close_app
    local code=$?
    [[ $code -eq 0 ]] || ui_fail "app exited with $code"
}

#-----------------------------------------------------------------------------------------------
# Outputs.
start
wait_ports 4

open_panel
cp "$UI_WORK/open.png" "$UI_ARTEFACTS/ui-settings-panel.png"
ui_click $GEAR_X $GEAR_Y
wait_pixel $PROBE_X $PROBE_Y "!$PANEL" "$UI_WORK/closed.png" || ui_fail "a second gear click did not close the panel"
sleep 0.3
ui_screenshot "$UI_WORK/closed.png"
[[ "$(ui_px "$UI_WORK/closed.png" $PROBE_X $PROBE_Y)" != "$PANEL" ]] || ui_fail "the panel opened again"

open_panel
choose_cue 1 # from the second pair to "Off"
wait_ports 2
quit

start
wait_ports 2
open_panel
choose_cue 2 # from "Off" to the second pair
wait_ports 4
quit

start
wait_ports 4
quit

#-----------------------------------------------------------------------------------------------
# MIDI learn through the test MIDI input.
export QUIBE_TEST_MIDI_FIFO="$UI_WORK/midi"
mkfifo "$QUIBE_TEST_MIDI_FIFO" || ui_fail "no pipe"

# Writes one line to the pipe; the app keeps its end open, so this never waits long.
send_midi() {
    timeout 5 sh -c 'printf "%s\n" "$1" >"$QUIBE_TEST_MIDI_FIFO"' sh "$1" || ui_fail "the app does not read $QUIBE_TEST_MIDI_FIFO"
}

# The crossfader at (619, 449, 262, 40) in the editor: the mixer's (24, 407, 262, 40).
readonly XFADER_X=750 XFADER_Y=469

# The text colour appears near the crossfader only in the label the overlay puts on a mapped control.
label_pixels() { ui_count_in "$1" 600 420 300 40 E2E3E5; }
glow_pixels() { ui_count_in "$1" 600 440 300 60 "$GLOW"; }
# Inside DONE, at the right end of the learn banner (370, 840, 760, 38).
readonly DONE_X=1060 DONE_Y=850

start
open_panel
ui_click $((PANEL_X + 90 + 75)) $((PANEL_Y + 416 + 13)) # MIDI Learn...
wait_pixel $DONE_X $DONE_Y "$GLOW" "$UI_WORK/learn.png" || ui_fail "MIDI Learn... did not enter learn mode"
[[ "$(ui_px "$UI_WORK/learn.png" $PROBE_X $PROBE_Y)" != "$PANEL" ]] || ui_fail "the panel stayed open in learn mode"

ui_click $XFADER_X $XFADER_Y
for _ in $(seq 1 50); do
    ui_screenshot "$UI_WORK/armed.png"
    [[ "$(glow_pixels "$UI_WORK/armed.png")" -gt 500 ]] && break
    sleep 0.1
done
[[ "$(glow_pixels "$UI_WORK/armed.png")" -gt 500 ]] || ui_fail "the crossfader is not armed (see $UI_WORK/armed.png)"
[[ "$(label_pixels "$UI_WORK/armed.png")" -eq 0 ]] || ui_fail "a label before any MIDI arrived"

send_midi "B0 07 40"
shot="$UI_ARTEFACTS/ui-settings-learn.png"
for _ in $(seq 1 50); do
    ui_screenshot "$shot"
    [[ "$(label_pixels "$shot")" -gt 10 ]] && break
    sleep 0.1
done
[[ "$(label_pixels "$shot")" -gt 10 ]] || ui_fail "no mapping label on the crossfader (see $shot)"

xdotool key Escape
wait_pixel $DONE_X $DONE_Y "!$GLOW" "$UI_WORK/left.png" || ui_fail "Esc did not leave learn mode"
quit

state="$("$STATE_TOOL" print)" || ui_fail "no saved state"
grep -q '<Map note="0" ch="1" num="7" target="xfader" mode="0"' <<<"$state" \
    || ui_fail "no mapping of controller 7 in the saved state: $(grep -A3 '<MidiMap' <<<"$state")"
grep -q '<PARAM id="xfader" value="0.5"/>' <<<"$state" || ui_fail "the crossfader moved while learning"

start
send_midi "B0 07 7F"
sleep 1 # a few audio blocks
quit
state="$("$STATE_TOOL" print)" || ui_fail "no saved state after the second run"
grep -q '<PARAM id="xfader" value="1.0"/>' <<<"$state" \
    || ui_fail "the crossfader is not at 1: $(grep 'id="xfader"' <<<"$state")"

echo "ui settings test passed"
