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

readonly TABLE=07090D
# Deck B's colour brightened by 0.2 for its row's text, and by 0.3 more while the row is selected.
readonly DECK_B_ROW=51D79F DECK_B_SELECTED=79E0B5

# Where things are, in editor coordinates: the browser's children at their layout places.
readonly BX=8 BY=503
readonly SEARCH_X=$((BX + 1002 + 150)) SEARCH_Y=$((BY + 8 + 14))
readonly SIDEBAR_X=$((BX + 8 + 90))
sidebar_y() { echo $((BY + 8 + $1 * 24 + 12)); }                 # entry row n
readonly TABLE_X=$((BX + 226)) TABLE_W=1250 ROWS_Y=$((BY + 42 + 1 + 28)) # below the outline and the header
row_y() { echo $((ROWS_Y + $1 * 22 + 11)); }                       # table row n, its middle

collection_file="$XDG_CONFIG_HOME/Qorvex/Quibe/collection.xml"
music="$HOME/Music"
mkdir -p "$music" "$(dirname "$collection_file")"

# A second of 16-bit stereo silence at 44.1 kHz.
le() { # value bytes: little-endian
    local v="$1" n="$2" i
    for ((i = 0; i < n; ++i)); do printf "\\x$(printf %02x $(((v >> (8 * i)) & 255)))"; done
}
write_wav() {
    local frames=44100 data=$((44100 * 4))
    {
        printf 'RIFF'; le $((36 + data)) 4; printf 'WAVEfmt '; le 16 4; le 1 2; le 2 2; le 44100 4
        le $((44100 * 4)) 4; le 4 2; le 16 2; printf 'data'; le "$data" 4
        head -c "$data" /dev/zero
    } >"$1"
}

wav1="$music/Quibetest Sunrise.wav"
wav2="$music/Quibetest Harbour Lights.wav"
wav3="$music/Quibetest Night Shift.wav"
for f in "$wav1" "$wav2" "$wav3"; do write_wav "$f"; done

track() { # path title artist album genre bpm key energy duration
    printf '    <Track path="%s" title="%s" artist="%s" album="%s" genre="%s" duration="%s" analyzed="1"\n' "$1" "$2" "$3" "$4" "$5" "$9"
    printf '           analysisVersion="7" bpm="%s" firstBeat="0" phraseStart="-1" kickStart="-1" kickEnd="-1"\n' "$6"
    printf '           key="%s" gain="0" energy="%s" cue="0" hotcues="-1,-1,-1,-1,-1,-1,-1,-1" playCount="0" added="1700000000000"/>\n' "$7" "$8"
}
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<QuibeCollection version="1">\n  <Folders>\n'
    printf '    <Folder path="%s"/>\n' "$music"
    printf '  </Folders>\n  <Tracks>\n'
    track "$wav1" "Sunrise (Quibetest Mix)" "Mara Voss" "Quibetest EP" "Deep House" 124 9 4 1
    track "$wav2" "Harbour Lights (Quibetest Mix)" "Teodor Lind" "Quibetest EP" "Deep House" 122 21 6 1
    track "$wav3" "Night Shift (Quibetest Mix)" "Ines Aalto" "Quibetest EP" "Techno" 126 4 8 1
    words=(Velvet Orbit Static Dusk Haze Tide Pulse Delta Echo Horizon Desert Machine Soul Harbour Ember Glass)
    artists=("Kai Moreno" "Lena Holm" "Otis Grey" "Ruth Amari" "Sven Dahl" "Noor Hadid" "Pia Stein" "Jon Okafor")
    genres=("Techno" "Deep House" "Tech House" "Minimal" "Progressive")
    for ((i = 3; i < 2000; ++i)); do
        title="${words[i % 16]} ${words[(i / 16) % 16]} $((i % 97))"
        artist="${artists[i % 8]}"
        bpm="$((118 + i % 14)).$((i % 10))"
        track "/srv/library/$(printf %04d "$i") $title.mp3" "$title" "$artist" "${words[(i / 7) % 16]} Sessions" \
            "${genres[i % 5]}" "$bpm" $((i % 24)) $((1 + i % 10)) $((240 + i % 200))
    done
    printf '  </Tracks>\n  <Playlists>\n    <Playlist name="Warm Up">\n'
    printf '      <Entry path="%s"/>\n      <Entry path="%s"/>\n' "$wav1" "$wav2"
    printf '    </Playlist>\n  </Playlists>\n</QuibeCollection>\n'
} >"$collection_file"
[[ "$(grep -c '<Track ' "$collection_file")" -eq 2000 ]] || ui_fail "the collection was not written with 2000 records"

# The paths of the playlist's entries as the saved file lists them, one per line.
playlist_entries() {
    awk '/<Playlist /,/<\/Playlist>/' "$collection_file" | grep -o 'Entry path="[^"]*"' | sed 's/^Entry path="//; s/"$//'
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
take() { ui_screenshot "$shot"; }
# A failure keeps the last screenshot as an artefact.
fail() {
    [[ -f "$shot" ]] && cp "$shot" "$UI_ARTEFACTS/ui-browser-failed.png"
    ui_fail "$1 (see $UI_ARTEFACTS/ui-browser-failed.png)"
}
# Pixels of one colour in an area given in editor coordinates.
count_in() { ui_count "$shot" $((UI_EDITOR_X + $1)) $((UI_EDITOR_Y + $2)) "$3" "$4" "$5"; }
# True when table row n shows nothing but the table's background (inside the table's outline).
row_empty() {
    local y=$((ROWS_Y + $1 * 22))
    [[ "$(count_in $((TABLE_X + 2)) "$y" $((TABLE_W - 4)) 22 "$TABLE")" -eq $(((TABLE_W - 4) * 22)) ]]
}
wait_until() { # command... : up to 5 s, a screenshot before each try
    local _
    for _ in $(seq 1 50); do
        take
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
move_to() { xdotool mousemove --window "$UI_WINDOW" $((UI_EDITOR_X + $1)) $((UI_EDITOR_Y + $2)); }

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
ui_click "$SIDEBAR_X" "$(sidebar_y 3)"
wait_until eval 'row_empty 2 && ! row_empty 1' || fail "the playlist did not show its two entries"
ui_click 700 "$(row_y 0)"
sleep 0.2
xdotool key Delete
wait_for_playlist "$wav2" "Delete in the playlist"
echo "delete: the saved playlist holds the second track only"

# Back in the collection, the third track dragged onto the playlist's entry joins its end.
ui_click "$SIDEBAR_X" "$(sidebar_y 0)"
wait_until eval 'row_empty 3 && ! row_empty 2' || fail "the collection did not show its three matches"
move_to 700 "$(row_y 2)"
xdotool mousedown 1
sleep 0.1
for step in $(seq 1 12); do
    move_to $((700 - step * 50)) $(($(row_y 2) - step * 3))
    sleep 0.05
done
for step in $(seq 1 6); do
    move_to "$SIDEBAR_X" $(($(sidebar_y 3) + 6 - step))
    sleep 0.05
done
sleep 0.2
xdotool mouseup 1
wait_for_playlist "$wav2"$'\n'"$wav3" "the drag onto the playlist"
echo "drag: the saved playlist ends with the dragged track"

# Shift+Right loads the selected row (the dragged one) onto deck B; its row turns deck B's colour.
ui_click 700 "$(row_y 2)"
sleep 0.2
xdotool key shift+Right
wait_until eval '[[ $(count_in "$TABLE_X" $((ROWS_Y + 44)) "$TABLE_W" 22 "$DECK_B_SELECTED") -gt 3 ]]' ||
    fail "the row loaded on deck B is not in its colour"
echo "shift+right: loaded on deck B"

# The whole collection again for the picture: Escape in the search box, then a row away from it.
ui_click "$SEARCH_X" "$SEARCH_Y"
xdotool key Escape
wait_until eval '! row_empty 8' || fail "Escape did not bring the collection back"
ui_click 700 "$(row_y 5)"
wait_until eval '[[ $(count_in "$TABLE_X" $((ROWS_Y + 44)) "$TABLE_W" 22 "$DECK_B_ROW") -gt 3 ]]' ||
    fail "the row on deck B lost its colour"
move_to 700 860
sleep 0.3
ui_screenshot "$UI_ARTEFACTS/ui-browser.png"

ui_close_app
code=$?
[[ $code -eq 0 ]] || ui_fail "app exited with $code"
echo "ui browser test passed"
