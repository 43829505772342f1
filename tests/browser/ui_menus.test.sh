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

music="$HOME/Music"
mkdir -p "$music" "$(dirname "$UI_COLLECTION")"

wavs=("$music/Quibetest Alpha.wav" "$music/Quibetest Bravo.wav" "$music/Quibetest Charlie.wav")
for f in "${wavs[@]}"; do ui_silent_wav "$f"; done

{
    ui_collection_head "$music"
    for i in 0 1 2; do ui_collection_track "${wavs[i]}" "Track $i" "Quibetest" "" "" "12$i" "$i" 5 1; done
    ui_collection_tail
} >"$UI_COLLECTION"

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
fail() {
    [[ -f "$shot" ]] && cp "$shot" "$UI_ARTEFACTS/ui-menus-failed.png"
    ui_fail "$1 (see $UI_ARTEFACTS/ui-menus-failed.png)"
}
alive() { kill -0 "$UI_APP_PID" 2>/dev/null || fail "the app has gone: $1"; }
row_empty() { ui_row_empty "$shot" "$1"; }
wait_until() { ui_wait_until_shot "$shot" "$@"; } # command... : up to 5 s, a screenshot before each try
# Waits up to 8 s for the saved file to pass a test.
wait_for_file() {
    local _
    for _ in $(seq 1 80); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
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
first_path="$(grep -o 'Track path="[^"]*"' "$UI_COLLECTION" | head -n 1 | sed 's/^Track path="//; s/"$//')"
ui_right_click 700 "$(ui_row_y 0)"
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
has_playlist() { grep -q '<Playlist name="Playlist 1"' "$UI_COLLECTION" && awk '/<Playlist /,/<\/Playlist>/' "$UI_COLLECTION" | grep -qF "Entry path=\"$first_path\""; }
wait_for_file has_playlist || fail "collection.xml has no Playlist 1 holding the first track"
alive "after the new playlist"
echo "row menu: Playlist 1 holds $first_path"

# The folder's entry is row 5 now: "Track Collection", "History", the playlists header,
# "Playlist 1", the music folders header, the folder. Its menu > "Show in Finder".
ui_right_click "$UI_SIDEBAR_X" "$(ui_sidebar_y 5)"
wait_for_menus 1 || fail "no folder menu"
sleep 0.3
keys Down Down Down Return
wait_for_file test -s "$stub_log" || fail "the stub opener was not started"
sleep 0.3
[[ "$(cat "$stub_log")" == "$music"$'\n--' ]] || fail "the stub got '$(tr '\n' '|' <"$stub_log")'"
alive "after Show in Finder"
echo "show in finder: the stub got the folder alone"

# The folder's menu > "Remove from music folders..." > "Keep tracks" (its shortcut k).
ui_right_click "$UI_SIDEBAR_X" "$(ui_sidebar_y 5)"
wait_for_menus 1 || fail "no folder menu the second time"
sleep 0.3
keys Down Down Return
question="$(wait_for_window 'from music folders$')" || fail "no removal question"
sleep 0.4
import -window "$question" "$UI_ARTEFACTS/ui-menus-removal-question.png" || fail "no screenshot of the removal question"
keys k
no_folder() { ! grep -q '<Folder ' "$UI_COLLECTION" && [[ "$(grep -c '<Track ' "$UI_COLLECTION")" -eq 3 ]]; }
wait_for_file no_folder || fail "collection.xml still lists a folder or lost tracks: $(grep -c '<Track ' "$UI_COLLECTION") tracks"
alive "after the removal"
echo "remove folder, keep tracks: no folder, three tracks"

ui_close_app
code=$?
[[ $code -eq 0 ]] || ui_fail "app exited with $code"
echo "ui menus test passed"
