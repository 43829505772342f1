#!/usr/bin/env bash
# A set played by the Auto DJ in the real app. The collection file is written beforehand with three
# generated 90 s tracks (124 bpm clicks over a tone of their own) as analysed records: grid, phrase
# and kick points and one main section, keys and energies, so nothing is analysed again. They make
# up the only playlist, which the bar's playlist box selects by itself. One click on AUTO DJ starts
# the set; the collection file, polled every half second, must then show each track played once,
# in order, each next one starting before the one before it could have ended (so every mix
# overlapped the tracks), all within 4 minutes. A screenshot is kept from the first mix, which
# must show AUTO DJ lit, SKIP greyed and two lines of status. A close request then quits with 0.
set -uo pipefail
source "$(dirname "$0")/../smoke/ui_lib.sh"

ui_begin "${1:?build folder}"
command -v ffmpeg >/dev/null || ui_fail "missing ffmpeg (scripts/install-deps installs it)"

# The records must count as analysed by this build: the analysis version it writes.
ANALYSIS_H="$(dirname "$0")/../../src/analysis/Analysis.h"
VERSION="$(sed -n 's/.*constexpr int kVersion = \([0-9]*\);.*/\1/p' "$ANALYSIS_H")"
[[ -n "$VERSION" ]] || ui_fail "no analysis version in $ANALYSIS_H"

readonly LENGTH=90 BPM=124

music="$UI_WORK/music"
mkdir -p "$music"
TRACKS=("$music/Click Dawn.wav" "$music/Click Noon.wav" "$music/Click Dusk.wav")
TITLES=("Dawn Clicks" "Noon Clicks" "Dusk Clicks")
# A minor, C major (its relative: a bass swap), E minor (a fifth across modes: a filter blend).
KEYS=(21 0 16)
ENERGIES=(5 6 7)
TONES=(440 330 392)
for i in 0 1 2; do ui_click_track "${TRACKS[i]}" "${TONES[i]}" "$LENGTH" "$BPM" 0.15; done

# Phrases and the kick from the first beat at 0 s: each track enters a mix, and starts the set,
# at 0 s, so it could play at most LENGTH seconds from its start.
readonly START_SEC=0
mkdir -p "$(dirname "$UI_COLLECTION")"
{
    ui_collection_head
    for i in 0 1 2; do
        printf '    <Track path="%s" title="%s" artist="Quibe Test" album="" genre="Techno" duration="%s"\n' \
            "${TRACKS[i]}" "${TITLES[i]}" "$LENGTH"
        printf '           analyzed="1" analysisVersion="%s" bpm="%s" firstBeat="0" phraseStart="0" kickStart="0"\n' \
            "$VERSION" "$BPM"
        printf '           kickEnd="89.5" sections="M:0.000" key="%s" gain="0" energy="%s" cue="0"\n' "${KEYS[i]}" "${ENERGIES[i]}"
        printf '           hotcues="-1,-1,-1,-1,-1,-1,-1,-1" playCount="0" added="1700000000000"/>\n'
    done
    ui_collection_tail "Click Set" "${TRACKS[@]}"
} >"$UI_COLLECTION"

ui_start_display
ui_start_jack
ui_start_app
ui_wait_window
echo "window $UI_WINDOW ${UI_WINDOW_W}x${UI_WINDOW_H}, editor at ($UI_EDITOR_X, $UI_EDITOR_Y)"

# The bar is at (250, 7), 1012 x 28: AUTO DJ 84 px wide at its left, SKIP at x 520, the status
# from x 586. Probed beside the buttons' texts.
readonly GLOW=22B8E6 CONTROL=2C2D30 BACKGROUND=111213
readonly AUTODJ_X=256 SKIP_X=774 BAR_Y=21 STATUS_X=836 STATUS_W=426

# How many pixels of an area (editor coordinates) differ from the background by more than 40 in a channel.
ink() {
    local file="$1" x="$2" y="$3" w="$4" h="$5"
    convert "$file" -crop "${w}x${h}+$((UI_EDITOR_X + x))+$((UI_EDITOR_Y + y))" +repage -depth 8 txt:- \
        | awk -v r=$((16#${BACKGROUND:0:2})) -v g=$((16#${BACKGROUND:2:2})) -v b=$((16#${BACKGROUND:4:2})) '
            function far(a, b) { return (a > b ? a - b : b - a) > 40 }
            /^[0-9]/ { split($2, v, /[(),]/); if (far(v[2], r) || far(v[3], g) || far(v[4], b)) n++ }
            END { print n + 0 }'
}

ui_screenshot "$UI_WORK/before.png"
seen="$(ui_px "$UI_WORK/before.png" $AUTODJ_X $BAR_Y)"
[[ "$seen" == "$CONTROL" ]] || ui_fail "AUTO DJ is $seen before the click, expected $CONTROL (see $UI_WORK/before.png)"

ui_click 292 21
clicked="$(date +%s.%N)"
# Off the bar, so no control shows its hover shade in the screenshot.
ui_pointer_away
since() { awk -v a="$clicked" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

# Each track's first play as the polls saw it, in seconds after the click.
started=("" "" "")
shot="$UI_ARTEFACTS/ui-autodj.png"
shot_taken=""
while :; do
    now="$(since)"
    for i in 0 1 2; do
        if [[ -z "${started[i]}" && "$(ui_record_attribute "${TRACKS[i]}" playCount)" == "1" ]]; then
            started[i]="$now"
            echo "${TITLES[i]}: first play seen ${now} s after the click"
        fi
    done

    # Some seconds into the first mix (the incoming track has started), the status reads
    # "Mixing into Noon Clicks" over the style and the bar.
    if [[ -n "${started[1]}" && -z "$shot_taken" ]]; then
        sleep 3
        ui_screenshot "$shot"
        shot_taken=1
    fi

    [[ -n "${started[2]}" ]] && break
    awk -v t="$now" 'BEGIN { exit !(t > 240) }' && ui_fail "not every track played within 4 minutes: ${started[*]}"
    kill -0 "$UI_APP_PID" 2>/dev/null || ui_fail "the app exited during the set"
    sleep 0.5
done

# The set kept its order, and each mix began while the track before was still playing.
for i in 1 2; do
    prev="${started[i - 1]}" this="${started[i]}"
    awk -v p="$prev" -v t="$this" -v len="$LENGTH" -v s="$START_SEC" 'BEGIN { exit !(t > p && t < p + len - s) }' \
        || ui_fail "${TITLES[i]} began at $this s, ${TITLES[i - 1]} at $prev s: no overlap within its $LENGTH s"
done

seen="$(ui_px "$shot" $AUTODJ_X $BAR_Y)"
[[ "$seen" == "$GLOW" ]] || ui_fail "AUTO DJ is $seen during the mix, expected lit $GLOW (see $shot)"
seen="$(ui_px "$shot" $SKIP_X $BAR_Y)"
[[ "$seen" != "$CONTROL" ]] || ui_fail "SKIP is enabled during the mix (see $shot)"
upper="$(ink "$shot" $STATUS_X 8 $STATUS_W 13)"
lower="$(ink "$shot" $STATUS_X 22 $STATUS_W 13)"
[[ "$upper" -gt 30 && "$lower" -gt 30 ]] || ui_fail "the status shows no two lines ($upper, $lower pixels) (see $shot)"
echo "during the mix: AUTO DJ lit, SKIP greyed, status lines of $upper and $lower pixels"

ui_close_app
code=$?
[[ $code -eq 0 ]] || ui_fail "app exited with $code"

# Played once each, and taken as analysed: the records kept their hand-written grid.
for i in 0 1 2; do
    count="$(ui_record_attribute "${TRACKS[i]}" playCount)"
    kick="$(ui_record_attribute "${TRACKS[i]}" kickEnd)"
    [[ "$count" == "1" ]] || ui_fail "${TITLES[i]} has playCount $count after the set"
    [[ "$kick" == "89.5" ]] || ui_fail "${TITLES[i]} was analysed again (kickEnd $kick)"
done
echo "ui autodj test passed (screenshot $shot)"
