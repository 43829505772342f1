#!/usr/bin/env bash
# The deck panels' readouts and beat-grid menu in the real app: two generated 90 s tracks (124 bpm
# clicks over a tone) are named in the saved state by quibe-state, so the app loads and analyses
# them at start-up. A click on each deck's PLAY starts it; with the pointer moved away, the kept
# screenshot must show both PLAY buttons and both header badges filled in their deck's colour.
# Then a click on deck A's GRID opens the menu (a window of its own), a press on its first item
# chooses "BPM x2", and after a close request (status 0) the collection file holds twice the
# tempo it held for deck A's track before the click (at most 400).
set -uo pipefail
source "$(dirname "$0")/ui_lib.sh"

ui_begin "${1:?build folder}"
ui_preload_decks

ui_start_display
ui_start_jack
ui_start_app
ui_wait_window
echo "window $UI_WINDOW ${UI_WINDOW_W}x${UI_WINDOW_H}, editor at ($UI_EDITOR_X, $UI_EDITOR_Y)"

# At 1500 x 900 the decks are at x 8 and 913, y 42, 579 x 453. In each: the badge at (11, 11),
# 34 x 34; PLAY at (8, 275), 124 x 46; GRID at (398, 335), 87 x 30, so deck A's GRID centre is at
# editor (449, 392); the scrolling view at (8, 54), 563 x 119.
readonly DECK_X=(8 913) DECK_Y=42 VIEW_W=563
readonly DECK_COLOUR=(3A8DFF 2FD08C) LOW=1D5FD6

# How many pixels of the right half of deck d's scrolling view show the waveform's low band.
scroll_wave() { ui_count_in "$1" $((DECK_X[$2] + 8 + VIEW_W / 2 + 3)) $((DECK_Y + 84)) $((VIEW_W / 2 - 5)) 60 "$LOW"; }

ui_wait_decks_loaded scroll_wave "$UI_WORK/loading.png" 100

# The analysed tempo reaches the collection file 1.5 s after the load.
before=""
for _ in $(seq 1 40); do
    before="$(ui_record_attribute "$UI_TRACK_A" bpm)"
    [[ -n "$before" && "$before" != "0" ]] && break
    sleep 0.25
done
[[ -n "$before" && "$before" != "0" ]] || ui_fail "no tempo for deck A's track in the collection file"
echo "deck A's track: $before bpm in the collection file"

ui_click 78 340
ui_click 983 340
ui_pointer_away
sleep 0.5
shot="$UI_ARTEFACTS/ui-deck-readouts.png"
ui_screenshot "$shot"

for d in 0 1; do
    x="${DECK_X[$d]}"
    colour="${DECK_COLOUR[$d]}"
    # Clear of the texts: PLAY's fill 8 px inside its top-left corner (the button at panel x 8), the
    # badge's near its bottom-left.
    play="$(ui_px "$shot" $((x + 16)) $((DECK_Y + 283)))"
    badge="$(ui_px "$shot" $((x + 14)) $((DECK_Y + 42)))"
    [[ "$play" == "$colour" ]] || ui_fail "deck $d: PLAY is $play, expected $colour (see $shot)"
    [[ "$badge" == "$colour" ]] || ui_fail "deck $d: the badge is $badge, expected $colour (see $shot)"
    fill="$(ui_count_in "$shot" $((x + 11)) $((DECK_Y + 11)) 34 34 "$colour")"
    [[ "$fill" -gt 700 ]] || ui_fail "deck $d: only $fill pixels of the badge in $colour (see $shot)"
    echo "deck $d: PLAY $play, badge $badge ($fill pixels)"
done

ui_click 449 392
menu=""
for _ in $(seq 1 30); do
    menu="$(ui_menu_window)"
    [[ -n "$menu" ]] && break
    sleep 0.1
done
[[ -n "$menu" ]] || ui_fail "GRID opened no menu window"
sleep 0.3
# The menu is a window of its own: the picture of it over the app is cut from the whole screen.
geometry="$(xdotool getwindowgeometry --shell "$UI_WINDOW")"
wx="$(sed -n 's/^X=//p' <<<"$geometry")"
wy="$(sed -n 's/^Y=//p' <<<"$geometry")"
import -window root -crop "${UI_WINDOW_W}x${UI_WINDOW_H}+${wx}+${wy}" +repage "$UI_ARTEFACTS/ui-deck-readouts-menu.png" 2>/dev/null \
    || ui_fail "no picture of the menu"
echo "the grid menu is window $menu"

# Below the menu's 34-pixel title ("Beat grid  124.00 BPM") the items are 22 pixels high: the
# first, "BPM x2", has its middle 45 pixels below the menu's top.
ui_choose_in_menu 60 45 || ui_fail "the grid menu did not close on a press on BPM x2"
sleep 0.3
ui_screenshot "$UI_ARTEFACTS/ui-deck-readouts-doubled.png"

ui_close_app
code=$?
[[ $code -eq 0 ]] || ui_fail "app exited with $code"

after="$(ui_record_attribute "$UI_TRACK_A" bpm)"
expected="$(awk -v b="$before" 'BEGIN { t = 2 * b; if (t > 400) t = 400; printf "%.6f", t }')"
awk -v a="$after" -v e="$expected" 'BEGIN { d = a - e; exit (a != "" && d < 0.0001 && d > -0.0001) ? 0 : 1 }' \
    || ui_fail "deck A's track holds $after bpm after BPM x2, expected $expected (twice $before, at most 400)"
echo "deck A's track: $after bpm after BPM x2 (was $before)"
echo "ui deck readouts test passed (screenshot $shot)"
