#!/usr/bin/env bash
# The browser's menus and dialogs in the real app, on a collection.xml written beforehand: one
# music folder holding three generated WAV files, no playlist, and a stub xdg-open first on PATH
# that logs its arguments. Driven by xdotool at the editor's layout (the browser at (8, 503) in a
# 1500 x 900 editor):
#   - a right click on a row, "Add to playlist" > "New playlist...", Return: the saved file gains
#     "Playlist 1" holding that track;
#   - the folder's menu > "Show in Finder": the stub is started with the folder's path alone;
#   - the folder's menu > "Remove from music folders..." > "Keep tracks": the saved file lists no
#     folder and still all three tracks.
# No menu or alert takes the app down; a close request quits with 0. A screenshot of the open row
# menu and one of the removal question are kept.
set -uo pipefail
source "$(dirname "$0")/../smoke/ui_lib.sh"

ui_begin "${1:?build folder}"
ui_start_display
ui_start_jack

readonly TABLE=07090D
readonly BX=8 BY=503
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
    local data=$((44100 * 4))
    {
        printf 'RIFF'; le $((36 + data)) 4; printf 'WAVEfmt '; le 16 4; le 1 2; le 2 2; le 44100 4
        le $((44100 * 4)) 4; le 4 2; le 16 2; printf 'data'; le "$data" 4
        head -c "$data" /dev/zero
    } >"$1"
}

wavs=("$music/Quibetest Alpha.wav" "$music/Quibetest Bravo.wav" "$music/Quibetest Charlie.wav")
for f in "${wavs[@]}"; do write_wav "$f"; done

{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<QuibeCollection version="1">\n  <Folders>\n'
    printf '    <Folder path="%s"/>\n' "$music"
    printf '  </Folders>\n  <Tracks>\n'
    for i in 0 1 2; do
        printf '    <Track path="%s" title="Track %s" artist="Quibetest" album="" genre="" duration="1" analyzed="1"\n' "${wavs[i]}" "$i"
        printf '           analysisVersion="7" bpm="12%s" firstBeat="0" phraseStart="-1" kickStart="-1" kickEnd="-1"\n' "$i"
        printf '           key="%s" gain="0" energy="5" cue="0" hotcues="-1,-1,-1,-1,-1,-1,-1,-1" playCount="0" added="1700000000000"/>\n' "$i"
    done
    printf '  </Tracks>\n  <Playlists/>\n</QuibeCollection>\n'
} >"$collection_file"

# The stub opener: one line per argument, then a line "--", in its log.
stub_log="$UI_WORK/xdg-open.log"
mkdir -p "$UI_WORK/bin"
cat >"$UI_WORK/bin/xdg-open" <<EOF
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a" >> '$stub_log'; done
printf -- '--\n' >> '$stub_log'
EOF
chmod +x "$UI_WORK/bin/xdg-open"
export PATH="$UI_WORK/bin:$PATH"

shot="$UI_WORK/menus.png"
take() { ui_screenshot "$shot"; }
fail() {
    [[ -f "$shot" ]] && cp "$shot" "$UI_ARTEFACTS/ui-menus-failed.png"
    ui_fail "$1 (see $UI_ARTEFACTS/ui-menus-failed.png)"
}
alive() { kill -0 "$UI_APP_PID" 2>/dev/null || fail "the app has gone: $1"; }
count_in() { ui_count "$shot" $((UI_EDITOR_X + $1)) $((UI_EDITOR_Y + $2)) "$3" "$4" "$5"; }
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
# Waits up to 8 s for the saved file to pass a test.
wait_for_file() {
    local _
    for _ in $(seq 1 80); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
right_click() { xdotool mousemove --window "$UI_WINDOW" $((UI_EDITOR_X + $1)) $((UI_EDITOR_Y + $2)) click 3; }
# The number of visible popup menu windows (the framework names them "menu").
menus_open() { xdotool search --onlyvisible --name '^menu$' 2>/dev/null | wc -l; }
wait_for_menus() { # n
    local _
    for _ in $(seq 1 50); do
        [[ "$(menus_open)" -ge "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}
wait_for_window() { # name pattern: prints its id
    local _ id
    for _ in $(seq 1 50); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)"
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
keys() { local k; for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }

ui_start_app
ui_wait_window
echo "window $UI_WINDOW ${UI_WINDOW_W}x${UI_WINDOW_H}, editor at ($UI_EDITOR_X, $UI_EDITOR_Y)"
wait_until eval '! row_empty 2 && row_empty 3' || fail "the table never showed the three tracks"

# The first row's menu > "Add to playlist" > "New playlist..." > Return.
first_path="$(grep -o 'Track path="[^"]*"' "$collection_file" | head -n 1 | sed 's/^Track path="//; s/"$//')"
right_click 700 "$(row_y 0)"
wait_for_menus 1 || fail "no row menu"
sleep 0.3
# The menu is a window of its own at the pointer (above it near the screen's bottom): the screen
# around the pointer shows it over the table.
eval "$(xdotool getmouselocation --shell)"
import -window root -crop "900x700+$((X > 400 ? X - 400 : 0))+$((Y > 400 ? Y - 400 : 0))" "$UI_ARTEFACTS/ui-menus-row-menu.png" ||
    fail "no screenshot of the row menu"
keys Down Down Down Right
wait_for_menus 2 || fail "the playlist submenu did not open"
sleep 0.2
keys Return
wait_for_window '^New playlist$' >/dev/null || fail "no new-playlist dialog"
sleep 0.3
keys Return
has_playlist() { grep -q '<Playlist name="Playlist 1"' "$collection_file" && awk '/<Playlist /,/<\/Playlist>/' "$collection_file" | grep -qF "Entry path=\"$first_path\""; }
wait_for_file has_playlist || fail "collection.xml has no Playlist 1 holding the first track"
alive "after the new playlist"
echo "row menu: Playlist 1 holds $first_path"

# The folder's entry is row 5 now: "Track Collection", "History", the playlists header,
# "Playlist 1", the music folders header, the folder. Its menu > "Show in Finder".
right_click "$SIDEBAR_X" "$(sidebar_y 5)"
wait_for_menus 1 || fail "no folder menu"
sleep 0.3
keys Down Down Down Return
wait_for_file test -s "$stub_log" || fail "the stub opener was not started"
sleep 0.3
[[ "$(cat "$stub_log")" == "$music"$'\n--' ]] || fail "the stub got '$(tr '\n' '|' <"$stub_log")'"
alive "after Show in Finder"
echo "show in finder: the stub got the folder alone"

# The folder's menu > "Remove from music folders..." > "Keep tracks" (its shortcut k).
right_click "$SIDEBAR_X" "$(sidebar_y 5)"
wait_for_menus 1 || fail "no folder menu the second time"
sleep 0.3
keys Down Down Return
question="$(wait_for_window 'from music folders$')" || fail "no removal question"
sleep 0.4
import -window "$question" "$UI_ARTEFACTS/ui-menus-removal-question.png" || fail "no screenshot of the removal question"
keys k
no_folder() { ! grep -q '<Folder ' "$collection_file" && [[ "$(grep -c '<Track ' "$collection_file")" -eq 3 ]]; }
wait_for_file no_folder || fail "collection.xml still lists a folder or lost tracks: $(grep -c '<Track ' "$collection_file") tracks"
alive "after the removal"
echo "remove folder, keep tracks: no folder, three tracks"

ui_close_app
code=$?
[[ $code -eq 0 ]] || ui_fail "app exited with $code"
echo "ui menus test passed"
