#!/usr/bin/env bash
# The waveform views in the real app: two generated 90 s tracks (124 bpm clicks over a tone) are
# named in the saved state by quibe-state, so the app loads them at start-up. Once both decks show
# their waveforms (at most 20 s), the kept screenshot must show in each deck's scrolling view the
# low and mid bands around the centre line, the white playhead column in the middle and the beat
# grid's lines, and a waveform in each overview; a close request then quits with 0.
set -uo pipefail
source "$(dirname "$0")/ui_lib.sh"

ui_begin "${1:?build folder}"
ui_preload_decks

ui_start_display
ui_start_jack
ui_start_app
ui_wait_window
echo "window $UI_WINDOW ${UI_WINDOW_W}x${UI_WINDOW_H}, editor at ($UI_EDITOR_X, $UI_EDITOR_Y)"

# At 1500 x 900 the decks are at x 8 and 913, y 42; in each, the scrolling view is at (8, 54) and
# 563 x 119, the overview at (8, 177) and 563 x 40. Both decks stand at 0 s, so only the right
# half of a scrolling view shows the track.
readonly DECK_X=(8 913) DECK_Y=42 VIEW_W=563 SCROLL_H=119 OVERVIEW_Y=177 OVERVIEW_H=40
readonly LOW=1D5FD6 MID_OVER_LOW=2DBEDF MID=2BB5CA

# Grey pixels (a grid line, or half of one that straddles two columns: red, green and blue alike,
# brighter than the background) in one row.
count_grey() {
    local file="$1" x="$2" y="$3" w="$4"
    convert "$file" -crop "${w}x1+$((UI_EDITOR_X + x))+$((UI_EDITOR_Y + y))" +repage -depth 8 txt:- \
        | awk '/^[0-9]/ { split($2, v, /[(),]/); d = v[2] - v[4]; if (v[2] > 10 && v[2] < 200 && d > -6 && d < 6) n++ } END { print n + 0 }'
}

wave_pixels() {
    local file="$1" x="$2" y="$3" w="$4" h="$5"
    echo $(($(ui_count_near "$file" "$x" "$y" "$w" "$h" "$LOW" 24) + $(ui_count_near "$file" "$x" "$y" "$w" "$h" "$MID_OVER_LOW" 24) \
        + $(ui_count_near "$file" "$x" "$y" "$w" "$h" "$MID" 24)))
}

# Scrolling view of deck d: its right half, the rows around the centre line.
scroll_wave() { wave_pixels "$1" $((DECK_X[$2] + 8 + VIEW_W / 2 + 3)) $((DECK_Y + 54 + 30)) $((VIEW_W / 2 - 5)) 60; }

shot="$UI_ARTEFACTS/ui-waveforms.png"
ui_wait_decks_loaded scroll_wave "$shot" 500
sleep 1 # the analysis's grid and sections arrive with the track; one more frame for certain
ui_screenshot "$shot"

for d in 0 1; do
    x0=$((DECK_X[d] + 8)) y0=$((DECK_Y + 54))
    low="$(ui_count_near "$shot" $((x0 + VIEW_W / 2 + 3)) $((y0 + 30)) $((VIEW_W / 2 - 5)) 60 "$LOW" 24)"
    mid=$(($(ui_count_near "$shot" $((x0 + VIEW_W / 2 + 3)) $((y0 + 30)) $((VIEW_W / 2 - 5)) 60 "$MID_OVER_LOW" 24) \
        + $(ui_count_near "$shot" $((x0 + VIEW_W / 2 + 3)) $((y0 + 30)) $((VIEW_W / 2 - 5)) 60 "$MID" 24)))
    [[ "$low" -gt 100 && "$mid" -gt 100 ]] || ui_fail "deck $d: $low low-band and $mid mid-band pixels around the centre line"

    # The playhead: x 281 of the view is white from top to bottom, over the waveform too.
    for y in 20 60 100; do
        seen="$(ui_px "$shot" $((x0 + 281)) $((y0 + y)))"
        [[ "$seen" == FFFFFF ]] || ui_fail "deck $d: the playhead column at view row $y is $seen"
    done

    # Below the waveform (3 px above the view's bottom) only the grid's lines cross: a 124 bpm grid
    # has eight beats in the four seconds after 0.
    lines="$(count_grey "$shot" $((x0 + VIEW_W / 2 + 3)) $((y0 + SCROLL_H - 3)) $((VIEW_W / 2 - 5)))"
    [[ "$lines" -ge 6 ]] || ui_fail "deck $d: only $lines grid-line pixels in the row under the waveform"

    overview="$(wave_pixels "$shot" "$x0" $((DECK_Y + OVERVIEW_Y + 11)) "$VIEW_W" $((OVERVIEW_H - 13)))"
    [[ "$overview" -gt 1000 ]] || ui_fail "deck $d: only $overview waveform pixels in the overview"
    echo "deck $d: low $low, mid $mid, grid $lines, overview $overview"
done

ui_close_app
code=$?
[[ $code -eq 0 ]] || ui_fail "app exited with $code"
echo "ui waveforms test passed (screenshot $shot)"
