#!/usr/bin/env bash
# The mixer panel in the real app: at 1500 x 900 the mixer sits at (595, 42, 310, 453) in the
# editor. Deck A's letter shows in its colour in the header, channel A's fader (at 1.0 on a fresh
# start) is filled in deck A's colour at (54, 350), and QUANT (on by default) is filled in the glow colour;
# a click on QUANT turns it off, and with the pointer moved away it shows the control colour. A
# close request quits with 0. The screenshot is kept as build/artefacts/ui-mixer.png.
set -uo pipefail
source "$(dirname "$0")/ui_lib.sh"

ui_begin "${1:?build folder}"
ui_start_display
ui_start_jack

readonly DECK_A=3A8DFF GLOW=22B8E6 CONTROL=2C2D30
readonly MIXER_X=595 MIXER_Y=42

# A pixel of a window screenshot, in mixer coordinates.
mixer_px() { ui_px "$1" $((MIXER_X + $2)) $((MIXER_Y + $3)); }
expect_mixer_pixel() {
    local file="$1" x="$2" y="$3" colour="$4" what="$5" seen
    seen="$(mixer_px "$file" "$x" "$y")"
    [[ "$seen" == "$colour" ]] || ui_fail "$what: mixer pixel ($x, $y) is $seen, expected $colour (see $file)"
}

ui_start_app
ui_wait_window
echo "window $UI_WINDOW ${UI_WINDOW_W}x${UI_WINDOW_H}, editor at ($UI_EDITOR_X, $UI_EDITOR_Y)"
ui_pointer_away # off the mixer

shot="$UI_ARTEFACTS/ui-mixer.png"
ui_screenshot "$shot"

letter="$(ui_count_in "$shot" "$MIXER_X" $((MIXER_Y + 6)) 110 18 "$DECK_A")"
[[ "$letter" -gt 10 ]] || ui_fail "only $letter deck A pixels in the letter box (0, 6, 110, 18) of the mixer"
expect_mixer_pixel "$shot" 54 350 "$DECK_A" "channel A's fader fill"
# The button's centre (155, 229) falls on the A of its text: the fill is probed above the letters.
expect_mixer_pixel "$shot" 155 220 "$GLOW" "QUANT on"
quant="$(ui_count_in "$shot" $((MIXER_X + 117)) $((MIXER_Y + 216)) 76 26 "$GLOW")"
[[ "$quant" -gt 1000 ]] || ui_fail "only $quant glow pixels on QUANT (76 x 26)"

ui_click $((MIXER_X + 155)) $((MIXER_Y + 229))
ui_pointer_away # no hover on the button
off="$UI_WORK/quant-off.png"
for _ in $(seq 1 50); do
    ui_screenshot "$off"
    [[ "$(mixer_px "$off" 155 220)" == "$CONTROL" ]] && break
    sleep 0.1
done
cp "$off" "$UI_ARTEFACTS/ui-mixer-quant-off.png"
expect_mixer_pixel "$off" 155 220 "$CONTROL" "QUANT off after a click"
quant="$(ui_count_in "$off" $((MIXER_X + 117)) $((MIXER_Y + 216)) 76 26 "$GLOW")"
[[ "$quant" -eq 0 ]] || ui_fail "$quant glow pixels left on QUANT after the click"

ui_close_app
code=$?
[[ $code -eq 0 ]] || ui_fail "app exited with $code"
echo "ui mixer test passed"
