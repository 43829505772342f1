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
STATE_TOOL="$UI_BUILD/quibe-state"
[[ -x "$STATE_TOOL" ]] || ui_fail "quibe-state not built"
command -v ffmpeg >/dev/null || ui_fail "missing ffmpeg (scripts/install-deps installs it)"
command -v compare >/dev/null || ui_fail "missing compare (scripts/install-deps installs imagemagick)"

# A kick with a short high tick on every beat at 124 bpm, over a steady tone of its own per deck.
make_track() {
    local file="$1" tone="$2" beat="mod(t\\,60/124)"
    local click="0.7*sin(2*PI*55*$beat)*exp(-8*$beat)+0.3*sin(2*PI*3500*$beat)*exp(-300*$beat)"
    ffmpeg -nostdin -loglevel error -f lavfi \
        -i "aevalsrc=exprs='$click+0.2*sin(2*PI*$tone*t)|$click+0.2*sin(2*PI*$tone*t)':s=44100:d=90" \
        -c:a pcm_s16le -y "$file" || ui_fail "ffmpeg could not make $file"
}
mkdir -p "$UI_WORK/tracks"
TRACK_A="$UI_WORK/tracks/deck-a.wav"
make_track "$TRACK_A" 440
make_track "$UI_WORK/tracks/deck-b.wav" 330
"$STATE_TOOL" write --deck-a "$TRACK_A" --deck-b "$UI_WORK/tracks/deck-b.wav" >/dev/null \
    || ui_fail "quibe-state could not write the settings"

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

# How many pixels of an area (editor coordinates) lie within tol of colour in every channel.
count_near() {
    local file="$1" x="$2" y="$3" w="$4" h="$5" colour="$6" tol="$7"
    convert "$file" -crop "${w}x${h}+$((UI_EDITOR_X + x))+$((UI_EDITOR_Y + y))" +repage -depth 8 txt:- \
        | awk -v r=$((16#${colour:0:2})) -v g=$((16#${colour:2:2})) -v b=$((16#${colour:4:2})) -v tol="$tol" '
            function near(a, b) { return (a > b ? a - b : b - a) <= tol }
            /^[0-9]/ { split($2, v, /[(),]/); if (near(v[2], r) && near(v[3], g) && near(v[4], b)) n++ }
            END { print n + 0 }'
}

# The right half of deck d's scrolling view, around the centre line, where a loaded track shows.
scroll_wave() { count_near "$1" $((DECK_X[$2] + 8 + VIEW_W / 2 + 3)) $((DECK_Y + 54 + 30)) $((VIEW_W / 2 - 5)) 60 "$LOW" 24; }

# How many pixels of deck d's scrolling view differ between two screenshots.
view_difference() {
    local crop="${VIEW_W}x${SCROLL_H}+$((UI_EDITOR_X + DECK_X[$3] + 8))+$((UI_EDITOR_Y + DECK_Y + 54))"
    convert "$1" -crop "$crop" +repage "$UI_WORK/view-1.png"
    convert "$2" -crop "$crop" +repage "$UI_WORK/view-2.png"
    # compare prints the count on stderr, in exponent form once it is large.
    compare -metric AE "$UI_WORK/view-1.png" "$UI_WORK/view-2.png" null: 2>&1 | awk '{ printf "%d", $1 }'
}

# A pixel of a window screenshot, in editor coordinates.
px() {
    local seen
    seen="$(ui_pixel "$1" $((UI_EDITOR_X + $2)) $((UI_EDITOR_Y + $3)))"
    echo "${seen^^}"
}

away() { xdotool mousemove --window "$UI_WINDOW" $((UI_EDITOR_X + 750)) $((UI_EDITOR_Y + 700)); }

loaded=""
for _ in $(seq 1 40); do
    ui_screenshot "$UI_WORK/loading.png"
    if [[ "$(scroll_wave "$UI_WORK/loading.png" 0)" -gt 100 && "$(scroll_wave "$UI_WORK/loading.png" 1)" -gt 100 ]]; then
        loaded=1
        break
    fi
    kill -0 "$UI_APP_PID" 2>/dev/null || ui_fail "app exited while loading"
    sleep 0.5
done
[[ -n "$loaded" ]] || ui_fail "the decks showed no waveform within 20 s (see $UI_WORK/loading.png)"
sleep 1 # the analysis's grid arrives with the track

ui_click 78 340
ui_click 983 340
away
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
xdotool mousemove --window "$UI_WINDOW" $((UI_EDITOR_X + 277)) $((UI_EDITOR_Y + 284)) click 3
away
sleep 0.5
shot="$UI_ARTEFACTS/ui-deck.png"
ui_screenshot "$shot"

# The button's fill 20 px left of its centre, beside the number drawn there, and the fill's share.
for spec in "1 191 $HOTCUE1" "2 277 $CONTROL"; do
    read -r n x colour <<<"$spec"
    seen="$(px "$shot" $((x - 20)) 284)"
    [[ "$seen" == "$colour" ]] || ui_fail "hot cue $n: its fill is $seen, expected $colour (see $shot)"
    fill="$(count_near "$shot" $((x - 41)) 269 82 30 "$colour" 0)"
    [[ "$fill" -gt 1500 ]] || ui_fail "hot cue $n: only $fill pixels of $colour (see $shot)"
    echo "hot cue $n: $seen, $fill pixels"
done

ui_close_app
code=$?
[[ $code -eq 0 ]] || ui_fail "app exited with $code"

collection="$XDG_CONFIG_HOME/Qorvex/Quibe/collection.xml"
[[ -f "$collection" ]] || ui_fail "no collection file after the close"
# A record's attributes may wrap over several lines.
hotcues="$(tr '\n' ' ' <"$collection" | grep -o "<Track path=\"$TRACK_A\"[^>]*>" | sed -n 's/.*hotcues="\([^"]*\)".*/\1/p')"
[[ -n "$hotcues" ]] || ui_fail "no hot cues for deck A's track in $(cat "$collection")"
IFS=, read -r first second _ <<<"$hotcues"
[[ "$first" != "-1" && "$second" == "-1" ]] || ui_fail "deck A's hot cues are $hotcues: expected the first set, the second empty"
echo "deck A's hot cues in the collection: $hotcues"
echo "ui deck test passed (screenshot $shot)"
