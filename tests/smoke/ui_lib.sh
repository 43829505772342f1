#!/usr/bin/env bash
# What the tests of the real app share: a private X display with a window manager, a JACK dummy
# server with the four playback ports the master and cue pairs need, the app in a temporary
# HOME, screenshots, pixel reads and input. Source it from a tests/**/*.test.sh:
#
#   source "$(dirname "$0")/../smoke/ui_lib.sh"   # (or "$(dirname "$0")/ui_lib.sh" in tests/smoke)
#   ui_begin "$1"          # the build folder: finds the app, makes $UI_WORK and $HOME, sets the exit
#                          # trap. Call it first: it may start the script again (below), once.
#   ui_start_display       # Xvfb + openbox on a display Xvfb picks; exports DISPLAY
#   ui_start_jack          # jackd -d dummy -r 48000 -p 256 -P 4 under a server name of its own
#   ui_start_app [args]    # the app; $UI_APP_PID, its output in $UI_WORK/app.log. UI_NETWORK
#                          # chooses its network: host (the default; for tests that never switch
#                          # Link on), loopback (a namespace of its own whose loopback carries
#                          # multicast, so Link joins and nothing leaves the machine) or none (a
#                          # namespace without a working interface, so Link cannot join);
#                          # ui_private_network says whether the last two can be made here
#   ui_wait_window         # $UI_WINDOW (the window titled "Quibe"), $UI_EDITOR_X/Y (the editor's
#                          # top-left inside it, found from the window's size and the editor's)
#   ui_screenshot F.png    # the window as it is on screen; kept files go under $UI_ARTEFACTS
#   ui_pixel F.png X Y     # prints the pixel's colour as RRGGBB
#   ui_count F.png X Y W H RRGGBB   # prints how many pixels of the area have exactly that colour
#   ui_click X Y           # a left click at editor coordinates
#   ui_close_app           # a close request as the title bar sends it; returns the app's exit code
#   ui_fail "why"          # prints why, the app's and JACK's last words, and exits 1
# and, at editor coordinates (the window's screenshot read through $UI_EDITOR_X/Y):
#   ui_px F.png X Y        # the pixel's colour as upper-case RRGGBB
#   ui_count_in F.png X Y W H RRGGBB       # as ui_count
#   ui_count_near F.png X Y W H RRGGBB T   # pixels within T of the colour in every channel
#   ui_move X Y, ui_right_click X Y, ui_pointer_away (to a spot clear of every control)
#   ui_wait_until_shot F.png COMMAND...   # up to 5 s, a screenshot to F.png before each try
# and for popup menus (windows of their own, named "menu"): ui_menu_window, ui_wait_menu [closed],
# ui_menu_geometry ($UI_MENU_X/Y/H) and ui_choose_in_menu DX DY (a press on the item there).
# Fixtures, once ui_begin has made $HOME ($UI_COLLECTION is the app's collection file there):
#   ui_click_track F.wav TONE [SECONDS [BPM [LEVEL]]]   # a kick and tick on every beat over a tone
#   ui_preload_decks       # two such tracks named in the saved state: the app loads them at start
#   ui_wait_decks_loaded PROBE F.png MIN   # until PROBE F.png D counts over MIN for both decks
#   ui_silent_wav F.wav    # a second of 16-bit stereo silence
#   ui_collection_head [FOLDER...], ui_collection_track ..., ui_collection_tail [PLAYLIST PATH...]
#   ui_record_attribute PATH NAME   # a record's attribute as the saved collection file holds it
# and the browser's places at the editor's layout: $UI_SIDEBAR_X, ui_sidebar_y N, $UI_TABLE_X,
# $UI_TABLE_W, $UI_ROWS_Y, ui_row_y N, ui_row_empty F.png N.
#
# Where it can, the test runs in a mount namespace with a /dev/shm of its own, so JACK servers of
# tests running side by side never meet. Everything is started in the background and stopped by
# its process id at exit: the app first,
# then jackd, each with SIGTERM and up to 5 s to go before SIGKILL (a jackd killed outright keeps
# its slot in JACK's registry of named servers, and after eight such slots no server starts on the
# machine), then openbox and Xvfb.

UI_EDITOR_W=1500
UI_EDITOR_H=900

ui_begin() {
    UI_BUILD="${1:?build folder}"

    # JACK servers on one machine share /dev/shm (their registry, sockets and semaphores), and
    # clients of two servers started side by side fail now and then. Where a mount namespace can
    # be made, the test runs again inside one with a /dev/shm of its own.
    if [[ -z "${UI_PRIVATE_SHM:-}" ]] && command -v unshare >/dev/null && unshare -m true 2>/dev/null; then
        export UI_PRIVATE_SHM=1
        exec unshare -m --propagation private bash -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec bash "$0" "$1"' "$0" "$UI_BUILD"
    fi
    UI_APP="$(ls "$UI_BUILD"/Quibe_artefacts/*/Standalone/Quibe 2>/dev/null | head -n 1)"
    [[ -x "$UI_APP" ]] || { echo "app not built"; exit 1; }

    local tool
    for tool in jackd jack_lsp Xvfb openbox wmctrl xdotool xdpyinfo import convert; do
        command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps installs it)"; exit 1; }
    done

    UI_ARTEFACTS="$UI_BUILD/artefacts"
    mkdir -p "$UI_ARTEFACTS"
    UI_WORK="$(mktemp -d /tmp/quibe-ui.XXXXXX)"
    export HOME="$UI_WORK/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    mkdir -p "$XDG_CONFIG_HOME"
    UI_COLLECTION="$XDG_CONFIG_HOME/Qorvex/Quibe/collection.xml"

    UI_APP_PID=""
    UI_JACK_PID=""
    UI_WM_PID=""
    UI_XVFB_PID=""
    trap ui_end EXIT
}

# Stops one process we started: SIGTERM, up to 5 s to exit, only then SIGKILL.
ui_stop_pid() {
    local pid="$1"
    [[ -n "$pid" ]] || return 0
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    kill -TERM "$pid" 2>/dev/null
    local _
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "process $pid ignored SIGTERM for 5 s: SIGKILL"
        kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    return 0
}

ui_end() {
    ui_stop_pid "$UI_APP_PID"
    ui_stop_pid "$UI_JACK_PID"
    ui_stop_pid "$UI_WM_PID"
    ui_stop_pid "$UI_XVFB_PID"
    rm -rf "$UI_WORK"
}

ui_fail() {
    echo "FAIL: $*"
    [[ -f "$UI_WORK/app.log" ]] && tail -n 40 "$UI_WORK/app.log"
    [[ -f "$UI_WORK/jack.log" ]] && tail -n 10 "$UI_WORK/jack.log"
    exit 1
}

ui_start_display() {
    # Xvfb picks a free display itself and writes its number once it accepts clients, so tests
    # starting side by side never race for one.
    Xvfb -displayfd 9 -screen 0 2600x1700x24 -noreset -nolisten tcp 9>"$UI_WORK/display" >"$UI_WORK/xvfb.log" 2>&1 &
    UI_XVFB_PID=$!
    local _ n=""
    for _ in $(seq 1 100); do
        n="$(tr -dc '0-9' <"$UI_WORK/display" 2>/dev/null)"
        [[ -n "$n" ]] && break
        kill -0 "$UI_XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n "$n" ]] || ui_fail "Xvfb did not start: $(cat "$UI_WORK/xvfb.log")"
    export DISPLAY=":$n"
    xdpyinfo >/dev/null 2>&1 || ui_fail "Xvfb on $DISPLAY does not answer"
    # Without a window manager the framework's alert windows and menus fail on X atoms.
    openbox >"$UI_WORK/wm.log" 2>&1 &
    UI_WM_PID=$!
    sleep 0.3
}

ui_start_jack() {
    export JACK_DEFAULT_SERVER="quibe-ui-$$"
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -P 4 -C 2 >"$UI_WORK/jack.log" 2>&1 &
    UI_JACK_PID=$!
    local _
    for _ in $(seq 1 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
    jack_lsp >/dev/null 2>&1 || ui_fail "jackd did not start"
}

# Whether the app can run in a network namespace of its own (it still reaches the display and
# JACK through their sockets in the file system).
ui_private_network() {
    command -v unshare >/dev/null && command -v ip >/dev/null && unshare -n true 2>/dev/null
}

ui_start_app() {
    # In each case the shell or unshare replaces itself with the app, so the pid is the app's.
    case "${UI_NETWORK:-host}" in
        loopback)
            unshare -n sh -c 'ip link set lo up multicast on && ip route add 224.0.0.0/4 dev lo scope host && exec "$0" "$@"' \
                "$UI_APP" "$@" >"$UI_WORK/app.log" 2>&1 &
            ;;
        none)
            unshare -n "$UI_APP" "$@" >"$UI_WORK/app.log" 2>&1 &
            ;;
        *)
            "$UI_APP" "$@" >"$UI_WORK/app.log" 2>&1 &
            ;;
    esac
    UI_APP_PID=$!
}

ui_wait_window() {
    UI_WINDOW=""
    local _
    for _ in $(seq 1 200); do
        UI_WINDOW="$(xdotool search --onlyvisible --name '^Quibe$' 2>/dev/null | head -n 1)"
        [[ -n "$UI_WINDOW" ]] && break
        kill -0 "$UI_APP_PID" 2>/dev/null || ui_fail "app exited early"
        sleep 0.1
    done
    [[ -n "$UI_WINDOW" ]] || ui_fail "no window"
    sleep 0.5 # the first frames

    # The editor fills the window below the title bar, inside an even border.
    local geometry w h
    geometry="$(xdotool getwindowgeometry --shell "$UI_WINDOW")"
    w="$(sed -n 's/^WIDTH=//p' <<<"$geometry")"
    h="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
    UI_WINDOW_W="$w"
    UI_WINDOW_H="$h"
    UI_EDITOR_X=$(((w - UI_EDITOR_W) / 2))
    UI_EDITOR_Y=$((h - UI_EDITOR_H - UI_EDITOR_X))
}

ui_screenshot() {
    import -window "$UI_WINDOW" "$1" 2>"$UI_WORK/import.log" || ui_fail "no screenshot: $(cat "$UI_WORK/import.log")"
}

ui_pixel() {
    convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

ui_count() {
    local file="$1" x="$2" y="$3" w="$4" h="$5" colour="$6"
    convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- | grep -ci "#${colour}"
}

ui_click() {
    xdotool mousemove --window "$UI_WINDOW" $((UI_EDITOR_X + $1)) $((UI_EDITOR_Y + $2)) click 1
}

ui_close_app() {
    wmctrl -i -c "$UI_WINDOW" || ui_fail "close request not sent"
    local _
    for _ in $(seq 1 150); do
        kill -0 "$UI_APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$UI_APP_PID" 2>/dev/null && ui_fail "app did not quit on the close request"
    local code=0
    wait "$UI_APP_PID" || code=$?
    UI_APP_PID=""
    return $code
}

# A pixel of a window screenshot, in editor coordinates, as upper-case RRGGBB.
ui_px() {
    local seen
    seen="$(ui_pixel "$1" $((UI_EDITOR_X + $2)) $((UI_EDITOR_Y + $3)))"
    echo "${seen^^}"
}

# How many pixels of an area (editor coordinates) have exactly that colour.
ui_count_in() {
    ui_count "$1" $((UI_EDITOR_X + $2)) $((UI_EDITOR_Y + $3)) "$4" "$5" "$6"
}

# How many pixels of an area (editor coordinates) lie within tol of colour in every channel.
ui_count_near() {
    local file="$1" x="$2" y="$3" w="$4" h="$5" colour="$6" tol="$7"
    convert "$file" -crop "${w}x${h}+$((UI_EDITOR_X + x))+$((UI_EDITOR_Y + y))" +repage -depth 8 txt:- \
        | awk -v r=$((16#${colour:0:2})) -v g=$((16#${colour:2:2})) -v b=$((16#${colour:4:2})) -v tol="$tol" '
            function near(a, b) { return (a > b ? a - b : b - a) <= tol }
            /^[0-9]/ { split($2, v, /[(),]/); if (near(v[2], r) && near(v[3], g) && near(v[4], b)) n++ }
            END { print n + 0 }'
}

ui_move() {
    xdotool mousemove --window "$UI_WINDOW" $((UI_EDITOR_X + $1)) $((UI_EDITOR_Y + $2))
}

ui_right_click() {
    xdotool mousemove --window "$UI_WINDOW" $((UI_EDITOR_X + $1)) $((UI_EDITOR_Y + $2)) click 3
}

# The first visible popup menu window (the framework names them "menu"), or nothing.
ui_menu_window() { xdotool search --onlyvisible --name '^menu$' 2>/dev/null | head -n 1; }

# Up to 5 s until a popup menu is open (with "closed": until none is); 1 when it never happens.
ui_wait_menu() {
    local _
    for _ in $(seq 1 50); do
        if [[ "${1:-open}" == closed ]]; then
            [[ -z "$(ui_menu_window)" ]] && return 0
        else
            [[ -n "$(ui_menu_window)" ]] && return 0
        fi
        sleep 0.1
    done
    return 1
}

# $UI_MENU_X, $UI_MENU_Y and $UI_MENU_H: the open popup menu window's place on screen and height.
ui_menu_geometry() {
    local geometry
    geometry="$(xdotool getwindowgeometry --shell "$(ui_menu_window)")" || return 1
    UI_MENU_X="$(sed -n 's/^X=//p' <<<"$geometry")"
    UI_MENU_Y="$(sed -n 's/^Y=//p' <<<"$geometry")"
    UI_MENU_H="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
}

# Chooses the item at (dx, dy) inside the open popup menu with the pointer, as a DJ would: up to
# three presses, each given 5 s to close the menu; 1 when it stays open. Keys would race the menu on a loaded
# machine (its pointer tracking clears the highlight a key made, and keys sent before its window
# holds the focus reach the app's window), and a slow (sanitizer) build now and then misses a
# press: a second press on the same item chooses the same thing.
ui_choose_in_menu() {
    local dx="$1" dy="$2" attempt _
    ui_menu_geometry || return 1
    xdotool mousemove $((UI_MENU_X + dx)) $((UI_MENU_Y + dy))
    for attempt in 1 2 3; do
        sleep 0.3
        xdotool mousedown 1
        sleep 0.15
        xdotool mouseup 1
        for _ in $(seq 1 50); do
            [[ -z "$(ui_menu_window)" ]] && return 0
            sleep 0.1
        done
        echo "the menu is still open after press $attempt at ($dx, $dy) in it"
    done
    return 1
}

# The pointer to the browser's table, clear of every control, so none shows its hover shade.
ui_pointer_away() {
    ui_move 750 700
}

# Up to 5 s: a screenshot to shot before each try of the command, until the command succeeds.
ui_wait_until_shot() {
    local shot="$1" _
    shift
    for _ in $(seq 1 50); do
        ui_screenshot "$shot"
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# A kick with a short high tick on every beat, over a steady tone: 16-bit stereo at 44.1 kHz.
ui_click_track() {
    local file="$1" tone="$2" seconds="${3:-90}" bpm="${4:-124}" level="${5:-0.2}" beat
    beat="mod(t\\,60/$bpm)"
    local click="0.7*sin(2*PI*55*$beat)*exp(-8*$beat)+0.3*sin(2*PI*3500*$beat)*exp(-300*$beat)"
    ffmpeg -nostdin -loglevel error -f lavfi \
        -i "aevalsrc=exprs='$click+$level*sin(2*PI*$tone*t)|$click+$level*sin(2*PI*$tone*t)':s=44100:d=$seconds" \
        -c:a pcm_s16le -y "$file" || ui_fail "ffmpeg could not make $file"
}

# Two 90 s click tracks at 124 bpm, over tones of 440 and 330 Hz, named in the saved state by
# quibe-state, so the app loads them onto decks A and B at start-up: $UI_TRACK_A, $UI_TRACK_B.
ui_preload_decks() {
    local state_tool="$UI_BUILD/quibe-state"
    [[ -x "$state_tool" ]] || ui_fail "quibe-state not built"
    command -v ffmpeg >/dev/null || ui_fail "missing ffmpeg (scripts/install-deps installs it)"
    mkdir -p "$UI_WORK/tracks"
    UI_TRACK_A="$UI_WORK/tracks/deck-a.wav"
    UI_TRACK_B="$UI_WORK/tracks/deck-b.wav"
    ui_click_track "$UI_TRACK_A" 440
    ui_click_track "$UI_TRACK_B" 330
    "$state_tool" write --deck-a "$UI_TRACK_A" --deck-b "$UI_TRACK_B" >/dev/null \
        || ui_fail "quibe-state could not write the settings"
}

# Waits up to 20 s for both decks to show their tracks: a screenshot to shot every half second
# until "probe shot d" prints more than min for decks 0 and 1.
ui_wait_decks_loaded() {
    local probe="$1" shot="$2" min="$3" _
    for _ in $(seq 1 40); do
        ui_screenshot "$shot"
        [[ "$("$probe" "$shot" 0)" -gt "$min" && "$("$probe" "$shot" 1)" -gt "$min" ]] && return 0
        kill -0 "$UI_APP_PID" 2>/dev/null || ui_fail "app exited while loading"
        sleep 0.5
    done
    ui_fail "the decks showed no waveform within 20 s (see $shot)"
}

# A second of 16-bit stereo silence at 44.1 kHz.
ui_silent_wav() {
    local data=$((44100 * 4))
    {
        printf 'RIFF'; ui_le $((36 + data)) 4; printf 'WAVEfmt '; ui_le 16 4; ui_le 1 2; ui_le 2 2; ui_le 44100 4
        ui_le $((44100 * 4)) 4; ui_le 4 2; ui_le 16 2; printf 'data'; ui_le "$data" 4
        head -c "$data" /dev/zero
    } >"$1"
}
ui_le() { # value bytes: little-endian
    local v="$1" n="$2" i
    for ((i = 0; i < n; ++i)); do printf "\\x$(printf %02x $(((v >> (8 * i)) & 255)))"; done
}

# A collection file in the app's own format, printed in three parts: the head with the music
# folders (none: an empty list) up to the opening of the records, one record per track (marked
# analysed by analysis version 7, its first beat at 0, no phrase, kick or hot cues), and the tail
# with one playlist of the given paths (none given: no playlist).
ui_collection_head() {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<QuibeCollection version="1">\n'
    if [[ $# -eq 0 ]]; then
        printf '  <Folders/>\n'
    else
        printf '  <Folders>\n'
        printf '    <Folder path="%s"/>\n' "$@"
        printf '  </Folders>\n'
    fi
    printf '  <Tracks>\n'
}
ui_collection_track() { # path title artist album genre bpm key energy duration
    printf '    <Track path="%s" title="%s" artist="%s" album="%s" genre="%s" duration="%s" analyzed="1"\n' "$1" "$2" "$3" "$4" "$5" "$9"
    printf '           analysisVersion="7" bpm="%s" firstBeat="0" phraseStart="-1" kickStart="-1" kickEnd="-1"\n' "$6"
    printf '           key="%s" gain="0" energy="%s" cue="0" hotcues="-1,-1,-1,-1,-1,-1,-1,-1" playCount="0" added="1700000000000"/>\n' "$7" "$8"
}
ui_collection_tail() { # [playlist-name path...]
    printf '  </Tracks>\n'
    if [[ $# -eq 0 ]]; then
        printf '  <Playlists/>\n'
    else
        printf '  <Playlists>\n    <Playlist name="%s">\n' "$1"
        shift
        printf '      <Entry path="%s"/>\n' "$@"
        printf '    </Playlist>\n  </Playlists>\n'
    fi
    printf '</QuibeCollection>\n'
}

# A record's attribute as the saved collection file holds it (empty while there is none; a
# record's attributes may wrap over several lines).
ui_record_attribute() {
    [[ -f "$UI_COLLECTION" ]] || return 0
    tr '\n' ' ' <"$UI_COLLECTION" | grep -o "<Track path=\"$1\"[^>]*>" | sed -n "s/.* $2=\"\\([^\"]*\\)\".*/\\1/p"
}

# The browser at the editor's 1500 x 900 layout, at (8, 503): the sidebar's entry rows, and the
# table's rows below its outline and header.
readonly UI_BROWSER_X=8 UI_BROWSER_Y=503 UI_TABLE_BACKGROUND=07090D
readonly UI_SIDEBAR_X=$((UI_BROWSER_X + 8 + 90))
readonly UI_TABLE_X=$((UI_BROWSER_X + 226)) UI_TABLE_W=1250 UI_ROWS_Y=$((UI_BROWSER_Y + 42 + 1 + 28))
ui_sidebar_y() { echo $((UI_BROWSER_Y + 8 + $1 * 24 + 12)); } # entry row n, its middle
ui_row_y() { echo $((UI_ROWS_Y + $1 * 22 + 11)); }             # table row n, its middle
# True when table row n shows nothing but the table's background (inside the table's outline).
ui_row_empty() {
    local y=$((UI_ROWS_Y + $2 * 22))
    [[ "$(ui_count_in "$1" $((UI_TABLE_X + 2)) "$y" $((UI_TABLE_W - 4)) 22 "$UI_TABLE_BACKGROUND")" -eq $(((UI_TABLE_W - 4) * 22)) ]]
}
