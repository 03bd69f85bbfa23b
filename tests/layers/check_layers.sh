#!/usr/bin/env bash
# Keeps the engine's layers in order: a file may include headers of its own
# folder and of the folders below it. An include of a higher folder is an
# error unless the allow-list names the file and the folder, with a reason.
# Every error names the file and the line.
#
# Usage: check_layers.sh ROOT ALLOW_LIST
#   ROOT        the folder that holds engine/ (the source tree, or a fixture)
#   ALLOW_LIST  lines "<file> <folder>  <reason>", both paths from ROOT;
#               blank lines and lines starting with # are skipped
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 ROOT ALLOW_LIST" >&2
    exit 2
fi
root=$1
allow=$2

# Lowest first. The platform comes last: it implements what core declares
# and nothing in the engine is built on it.
layers=(core actions render sprites text widgets scenefile platform/linux)

declare -A rank=()
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

# Sets `folder` to the layer folder of an engine path
# (engine/platform/linux/X.h -> platform/linux).
folder_of() {
    local rest=${1#engine/}
    if [[ $rest == platform/*/* ]]; then
        rest=${rest#platform/}
        folder=platform/${rest%%/*}
    else
        folder=${rest%%/*}
    fi
}

[ -d "$root/engine" ] || { echo "no engine folder in $root" >&2; exit 2; }
[ -f "$allow" ] || { echo "no allow-list at $allow" >&2; exit 2; }

declare -A allowed=()
while read -r file folder reason; do
    case $file in ''|'#'*) continue ;; esac
    if [ -z "$reason" ]; then
        echo "$allow: the entry for $file $folder gives no reason" >&2
        exit 2
    fi
    allowed["$file $folder"]=1
done <"$allow"

errors=0
# A new folder has to be given its place before its code can be checked.
while IFS= read -r -d '' path; do
    file=${path#"$root"/}
    folder_of "$file"
    if [ -z "${rank[$folder]:-}" ]; then
        echo "$file: in no known layer; give its folder a place in $0"
        errors=$((errors + 1))
    fi
done < <(find "$root/engine" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](engine/[^">]+)[">]'
for own in "${layers[@]}"; do
    [ -d "$root/engine/$own" ] || continue
    # One grep a folder: "path:line:text" for each include of an engine header.
    while IFS= read -r hit; do
        path=${hit%%:*}
        rest=${hit#*:}
        line_no=${rest%%:*}
        [[ ${rest#*:} =~ $include ]] || continue
        file=${path#"$root"/}
        target=${BASH_REMATCH[1]}
        folder_of "$target"
        if [ -z "${rank[$folder]:-}" ]; then
            echo "$file:$line_no: includes $target, which is in no known layer"
            errors=$((errors + 1))
        elif [ "${rank[$folder]}" -gt "${rank[$own]}" ] && [ -z "${allowed["$file engine/$folder"]:-}" ]; then
            echo "$file:$line_no: $own includes $target from the higher layer $folder"
            errors=$((errors + 1))
        fi
    done < <(grep -rnE --include='*.h' --include='*.cpp' "$include" "$root/engine/$own" | sort -t: -k1,1 -k2,2n || true)
done

if [ "$errors" -ne 0 ]; then
    echo "$errors include(s) against the layer order (${layers[*]}); see $allow"
    exit 1
fi
echo "layers in order: ${layers[*]}"
