#!/usr/bin/env bash
# The folders of src/ are include boundaries. Each folder may include only from the folders its
# line below names ("*": any folder); a folder that is not in the table fails until it is added.
#
#   folder      may include from
#   common      common                                         (depends on nothing else in src)
#   analysis    common analysis engine library sync sync/brq   (never ui, browser, autodj,
#   engine      common analysis engine library sync sync/brq    control, catalogue or app)
#   library     common analysis engine library sync sync/brq
#   sync        common analysis engine library sync sync/brq
#   sync/brq    sync/brq, and no JUCE                          (brq builds on its own)
#   app         *
#   ui          *
#   browser     *
#   autodj      *
#   control     *
#   catalogue   *
#
# Usage: layering.test.sh [build folder, ignored] - checks the tree this script lives in. It first
# checks itself on a small planted tree, so a check that has stopped seeing includes fails too.
set -euo pipefail

core="common analysis engine library sync sync/brq"
declare -A allowed=(
    [common]="common"
    [analysis]="$core"
    [engine]="$core"
    [library]="$core"
    [sync]="$core"
    [sync/brq]="sync/brq"
    [app]="*"
    [ui]="*"
    [browser]="*"
    [autodj]="*"
    [control]="*"
    [catalogue]="*"
)
# Folders whose files must not include JUCE.
no_juce="sync/brq"

# The folder of src that a path below src/ belongs to: sync/brq for brq, else its first part.
folder_of() {
    case "$1" in
        sync/brq/*) echo "sync/brq" ;;
        */*) echo "${1%%/*}" ;;
        *) echo "" ;;
    esac
}

# Prints one line per include across an edge not in the table.
check_tree() {
    local src="$1" file rel from dir line target resolved to
    while IFS= read -r -d '' file; do
        rel="${file#"$src"/}"
        from="$(folder_of "$rel")"
        if [[ -z "$from" || -z "${allowed[$from]+set}" ]]; then
            echo "$rel: folder '${from:-(src itself)}' is not in the layering table"
            continue
        fi
        dir="$(dirname "$file")"
        while IFS= read -r line; do
            target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$line")"
            if [[ " $no_juce " == *" $from "* && ( "$target" == juce_* || "$target" == *JuceHeader* ) ]]; then
                echo "$rel: $from includes JUCE ($target)"
                continue
            fi
            # Only includes that name a file of src are edges: next to the file, or from src/.
            if [[ "$line" != *'"'* ]]; then
                continue
            elif [[ -f "$dir/$target" ]]; then
                resolved="$(realpath --relative-to="$src" "$dir/$target")"
            elif [[ -f "$src/$target" ]]; then
                resolved="$target"
            else
                continue
            fi
            to="$(folder_of "$resolved")"
            if [[ "${allowed[$from]}" != "*" && " ${allowed[$from]} " != *" $to "* ]]; then
                echo "$rel: $from includes $to ($target)"
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
    done < <(find "$src" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0 | sort -z)
}

root="$(cd "$(dirname "$0")/.." && pwd)"

# Self-check: a planted tree with one allowed include of each kind and four violations.
planted="$(mktemp -d /tmp/quibe-layering.XXXXXX)"
trap 'rm -rf "$planted"' EXIT
mkdir -p "$planted"/{common,engine,app,sync/brq}
printf '#include "engine/Deck.h"\n' >"$planted/common/Bad.h"                        # common -> engine
printf '#include "app/Proc.h"\n#include "common/Ok.h"\n' >"$planted/engine/Deck.h"   # engine -> app
printf '#include <juce_core/juce_core.h>\n#include "Wire.h"\n' >"$planted/sync/brq/Core.h" # JUCE in brq
printf '#include "common/Ok.h"\n' >"$planted/sync/brq/Wire.h"                        # brq -> common
printf '#include "engine/Deck.h"\n#include <vector>\n' >"$planted/app/Proc.h"
printf '#pragma once\n' >"$planted/common/Ok.h"
report="$(check_tree "$planted")"
if [[ "$(grep -c . <<<"$report")" -ne 4 ]]; then
    echo "layering check: the planted tree did not give its 4 violations:"
    echo "$report"
    exit 1
fi

report="$(check_tree "$root/src")"
if [[ -n "$report" ]]; then
    echo "$report"
    echo "layering check: $(grep -c . <<<"$report") include(s) across a folder edge not in the table (see the top of $0)"
    exit 1
fi
echo "layering check: every include in src/ keeps to the table"
