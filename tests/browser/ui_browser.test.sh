#!/usr/bin/env bash
# The library browser in the real app, started on a collection.xml written beforehand: 2,000
# records, three of them generated WAV files in a music folder, and one playlist holding two of
# those. Driven by xdotool at the editor's layout (the browser at (8, 503) in a 1500 x 900 editor):
# a typed search filters the table; in the playlist, Delete on its first row takes that entry out
# of the saved collection.xml; back in "Track Collection", a row dragged onto the playlist's entry
# lands at the playlist's end in the file; Shift+Right loads the selected row onto deck B, whose
# row then shows in deck B's colour; a close request quits with 0. The last screenshot is kept.
set -uo pipefail
source "$(dirname "$0")/../smoke/ui_lib.sh"

ui_begin "${1:?build folder}"
ui_start_display
ui_start_jack

# Deck B's colour brightened by 0.2 for its row's text, and by 0.3 more while the row is selected.
readonly DECK_B_ROW=51D79F DECK_B_SELECTED=79E0B5

# Where things are, in editor coordinates: the search box in the browser at its layout place.
readonly SEARCH_X=$((UI_BROWSER_X + 1002 + 150)) SEARCH_Y=$((UI_BROWSER_Y + 8 + 14))

music="$HOME/Music"
mkdir -p "$music" "$(dirname "$UI_COLLECTION")"

wav1="$music/Quibetest Sunrise.wav"
wav2="$music/Quibetest Harbour Lights.wav"
wav3="$music/Quibetest Night Shift.wav"
for f in "$wav1" "$wav2" "$wav3"; do ui_silent_wav "$f"; done

{
    ui_collection_head "$music"
    ui_collection_track "$wav1" "Sunrise (Quibetest Mix)" "Mara Voss" "Quibetest EP" "Deep House" 124 9 4 1
    ui_collection_track "$wav2" "Harbour Lights (Quibetest Mix)" "Teodor Lind" "Quibetest EP" "Deep House" 122 21 6 1
    ui_collection_track "$wav3" "Night Shift (Quibetest Mix)" "Ines Aalto" "Quibetest EP" "Techno" 126 4 8 1
    words=(Velvet Orbit Static Dusk Haze Tide Pulse Delta Echo Horizon Desert Machine Soul Harbour Ember Glass)
    artists=("Kai Moreno" "Lena Holm" "Otis Grey" "Ruth Amari" "Sven Dahl" "Noor Hadid" "Pia Stein" "Jon Okafor")
    genres=("Techno" "Deep House" "Tech House" "Minimal" "Progressive")
    for ((i = 3; i < 2000; ++i)); do
        title="${words[i % 16]} ${words[(i / 16) % 16]} $((i % 97))"
        artist="${artists[i % 8]}"
        bpm="$((118 + i % 14)).$((i % 10))"
        ui_collection_track "/srv/library/$(printf %04d "$i") $title.mp3" "$title" "$artist" "${words[(i / 7) % 16]} Sessions" \
            "${genres[i % 5]}" "$bpm" $((i % 24)) $((1 + i % 10)) $((240 + i % 200))
    done
    ui_collection_tail "Warm Up" "$wav1" "$wav2"
} >"$UI_COLLECTION"
[[ "$(grep -c '<Track ' "$UI_COLLECTION")" -eq 2000 ]] || ui_fail "the collection was not written with 2000 records"

# The paths of the playlist's entries as the saved file lists them, one per line.
playlist_entries() {
    awk '/<Playlist /,/<\/Playlist>/' "$UI_COLLECTION" | grep -o 'Entry path="[^"]*"' | sed 's/^Entry path="//; s/"$//'
}
# Waits up to 8 s for the saved playlist to read as the given lines.
wait_for_playlist() {
    local expected="$1" what="$2" _
    for _ in $(seq 1 80); do
        [[ "$(playlist_entries)" == "$expected" ]] && return 0
        sleep 0.1
    done
    ui_fail "$what: the saved playlist reads '$(playlist_entries | tr '\n' '|')'"
}

shot="$UI_WORK/browser.png"
# A failure keeps the last screenshot as an artefact.
fail() {
    [[ -f "$shot" ]] && cp "$shot" "$UI_ARTEFACTS/ui-browser-failed.png"
    ui_fail "$1 (see $UI_ARTEFACTS/ui-browser-failed.png)"
}
# Pixels of one colour in an area of the last screenshot, given in editor coordinates.
count_in() { ui_count_in "$shot" "$@"; }
row_empty() { ui_row_empty "$shot" "$1"; }
wait_until() { ui_wait_until_shot "$shot" "$@"; } # command... : up to 5 s, a screenshot before each try

ui_start_app
ui_wait_window
echo "window $UI_WINDOW ${UI_WINDOW_W}x${UI_WINDOW_H}, editor at ($UI_EDITOR_X, $UI_EDITOR_Y)"

wait_until eval '! row_empty 8' || fail "the table never showed the collection"

# A search typed into the box keeps the three generated tracks.
ui_click "$SEARCH_X" "$SEARCH_Y"
xdotool type --delay 40 "quibetest"
wait_until eval 'row_empty 3 && ! row_empty 2' || fail "the search did not leave three rows"
echo "search: three rows"

# The playlist, its first row, Delete: the entry leaves the saved file.
ui_click "$UI_SIDEBAR_X" "$(ui_sidebar_y 3)"
wait_until eval 'row_empty 2 && ! row_empty 1' || fail "the playlist did not show its two entries"
ui_click 700 "$(ui_row_y 0)"
sleep 0.2
xdotool key Delete
wait_for_playlist "$wav2" "Delete in the playlist"
echo "delete: the saved playlist holds the second track only"

# Back in the collection, the third track dragged onto the playlist's entry joins its end.
ui_click "$UI_SIDEBAR_X" "$(ui_sidebar_y 0)"
wait_until eval 'row_empty 3 && ! row_empty 2' || fail "the collection did not show its three matches"
ui_move 700 "$(ui_row_y 2)"
xdotool mousedown 1
sleep 0.1
for step in $(seq 1 12); do
    ui_move $((700 - step * 50)) $(($(ui_row_y 2) - step * 3))
    sleep 0.05
done
for step in $(seq 1 6); do
    ui_move "$UI_SIDEBAR_X" $(($(ui_sidebar_y 3) + 6 - step))
    sleep 0.05
done
sleep 0.2
xdotool mouseup 1
wait_for_playlist "$wav2"$'\n'"$wav3" "the drag onto the playlist"
echo "drag: the saved playlist ends with the dragged track"

# Shift+Right loads the selected row (the dragged one) onto deck B; its row turns deck B's colour.
ui_click 700 "$(ui_row_y 2)"
sleep 0.2
xdotool key shift+Right
wait_until eval '[[ $(count_in "$UI_TABLE_X" $((UI_ROWS_Y + 44)) "$UI_TABLE_W" 22 "$DECK_B_SELECTED") -gt 3 ]]' ||
    fail "the row loaded on deck B is not in its colour"
echo "shift+right: loaded on deck B"

# The whole collection again for the picture: Escape in the search box, then a row away from it.
ui_click "$SEARCH_X" "$SEARCH_Y"
xdotool key Escape
wait_until eval '! row_empty 8' || fail "Escape did not bring the collection back"
ui_click 700 "$(ui_row_y 5)"
wait_until eval '[[ $(count_in "$UI_TABLE_X" $((UI_ROWS_Y + 44)) "$UI_TABLE_W" 22 "$DECK_B_ROW") -gt 3 ]]' ||
    fail "the row on deck B lost its colour"
ui_move 700 860
sleep 0.3
ui_screenshot "$UI_ARTEFACTS/ui-browser.png"

ui_close_app
code=$?
[[ $code -eq 0 ]] || ui_fail "app exited with $code"
echo "ui browser test passed"
