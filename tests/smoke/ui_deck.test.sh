#!/usr/bin/env bash
# The deck panels in the real app: two generated 90 s tracks (124 bpm clicks over a tone) are named
# in the saved state by quibe-state, so the app loads them at start-up. Once both decks show their
# waveforms, a click on each deck's PLAY starts it: two screenshots a second apart must differ in
# both scrolling views. Then hot cues 1 and 2 of deck A are clicked (both set at the playing
# position) and hot cue 2 is right-clicked (deleted); with the pointer moved away, the kept
# screenshot must show hot cue 1 in its own colour and hot cue 2 in the control colour. A close
# request quits with 0, and the collection file then holds hot cue 1 set and hot cue 2 empty for
# deck A's track.
set -uo pipefail
source "$(dirname "$0")/ui_lib.sh"

ui_begin "${1:?build folder}"
command -v compare >/dev/null || ui_fail "missing compare (scripts/install-deps installs imagemagick)"
ui_preload_decks

ui_start_display
ui_start_jack
ui_start_app
ui_wait_window
echo "window $UI_WINDOW ${UI_WINDOW_W}x${UI_WINDOW_H}, editor at ($UI_EDITOR_X, $UI_EDITOR_Y)"

# At 1500 x 900 the decks are at x 8 and 913, y 42, 579 x 453; in each, the scrolling view is at
# (8, 54), 563 x 119, PLAY at (8, 275), 124 x 46, and hot cues 1 and 2 at (140, 225) and
# (226, 225), 86 x 34.
readonly DECK_X=(8 913) DECK_Y=42 VIEW_W=563 SCROLL_H=119
readonly LOW=1D5FD6 HOTCUE1=FF3B4A CONTROL=2C2D30

# The right half of deck d's scrolling view, around the centre line, where a loaded track shows.
scroll_wave() { ui_count_near "$1" $((DECK_X[$2] + 8 + VIEW_W / 2 + 3)) $((DECK_Y + 54 + 30)) $((VIEW_W / 2 - 5)) 60 "$LOW" 24; }

# How many pixels of deck d's scrolling view differ between two screenshots.
view_difference() {
    local crop="${VIEW_W}x${SCROLL_H}+$((UI_EDITOR_X + DECK_X[$3] + 8))+$((UI_EDITOR_Y + DECK_Y + 54))"
    convert "$1" -crop "$crop" +repage "$UI_WORK/view-1.png"
    convert "$2" -crop "$crop" +repage "$UI_WORK/view-2.png"
    # compare prints the count on stderr, in exponent form once it is large.
    compare -metric AE "$UI_WORK/view-1.png" "$UI_WORK/view-2.png" null: 2>&1 | awk '{ printf "%d", $1 }'
}

ui_wait_decks_loaded scroll_wave "$UI_WORK/loading.png" 100
sleep 1 # the analysis's grid arrives with the track

ui_click 78 340
ui_click 983 340
ui_pointer_away
sleep 0.5
ui_screenshot "$UI_WORK/playing-1.png"
sleep 1
ui_screenshot "$UI_WORK/playing-2.png"
for d in 0 1; do
    changed="$(view_difference "$UI_WORK/playing-1.png" "$UI_WORK/playing-2.png" "$d")"
    [[ -n "$changed" && "$changed" -gt 1000 ]] \
        || ui_fail "deck $d: only '${changed}' pixels of its scrolling view changed in a second after PLAY"
    echo "deck $d: $changed pixels of the scrolling view changed in a second of play"
done

ui_click 191 284
sleep 0.3
ui_click 277 284
sleep 0.3
ui_right_click 277 284
ui_pointer_away
sleep 0.5
shot="$UI_ARTEFACTS/ui-deck.png"
ui_screenshot "$shot"

# The button's fill 20 px left of its centre, beside the number drawn there, and the fill's share.
for spec in "1 191 $HOTCUE1" "2 277 $CONTROL"; do
    read -r n x colour <<<"$spec"
    seen="$(ui_px "$shot" $((x - 20)) 284)"
    [[ "$seen" == "$colour" ]] || ui_fail "hot cue $n: its fill is $seen, expected $colour (see $shot)"
    fill="$(ui_count_near "$shot" $((x - 41)) 269 82 30 "$colour" 0)"
    [[ "$fill" -gt 1500 ]] || ui_fail "hot cue $n: only $fill pixels of $colour (see $shot)"
    echo "hot cue $n: $seen, $fill pixels"
done

ui_close_app
code=$?
[[ $code -eq 0 ]] || ui_fail "app exited with $code"

[[ -f "$UI_COLLECTION" ]] || ui_fail "no collection file after the close"
hotcues="$(ui_record_attribute "$UI_TRACK_A" hotcues)"
[[ -n "$hotcues" ]] || ui_fail "no hot cues for deck A's track in $(cat "$UI_COLLECTION")"
IFS=, read -r first second _ <<<"$hotcues"
[[ "$first" != "-1" && "$second" == "-1" ]] || ui_fail "deck A's hot cues are $hotcues: expected the first set, the second empty"
echo "deck A's hot cues in the collection: $hotcues"
echo "ui deck test passed (screenshot $shot)"
