#!/usr/bin/env bash
# Keeps the layers in order: the engine's folders, then the program's
# service stand-ins, the game and the program. A file may include headers
# of its own layer and of the layers below it; an include of a higher one
# is an error unless the allow-list names the file and the folder, with a
# reason. The platform (engine/platform/linux) is included by nothing above
# it but the program (proj.linux), where it is wired in: the game reaches it
# only through the engine's interfaces. Nothing includes the GL library's
# header but engine/render/GL.h. Every error names the file and the line.
#
# Usage: check_layers.sh ROOT ALLOW_LIST
#   ROOT        the folder that holds engine/ (the source tree, or a fixture);
#               its Classes/ and proj.linux/ are checked when they are there
#   ALLOW_LIST  lines "<file> <folder>  <reason>", both paths from ROOT;
#               blank lines and lines starting with # are skipped
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 ROOT ALLOW_LIST" >&2
    exit 2
fi
root=$1
allow=$2

# Lowest first. The engine's platform comes after the rest of the engine:
# it implements what core declares and nothing in the engine is built on
# it. Engine layers are named without their engine/ prefix.
layers=(core scene actions render sprites text widgets scenefile platform/linux
        proj.linux/services Classes proj.linux)
# The layers that may include the platform besides the platform itself.
wiring=(proj.linux/services proj.linux)

declare -A rank=()
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
declare -A wires=()
for w in "${wiring[@]}"; do wires[$w]=1; done

# Sets `folder` to the layer of a path from ROOT
# (engine/platform/linux/X.h -> platform/linux, engine/core/X.h -> core,
# proj.linux/services/X.h -> proj.linux/services, Classes/A/X.h -> Classes)
# and `place` to the folder as the allow-list writes it.
folder_of() {
    local rest
    case $1 in
    engine/*)
        rest=${1#engine/}
        if [[ $rest == platform/*/* ]]; then
            rest=${rest#platform/}
            folder=platform/${rest%%/*}
        else
            folder=${rest%%/*}
        fi
        place=engine/$folder ;;
    proj.linux/services/*) folder=proj.linux/services place=$folder ;;
    proj.linux/*) folder=proj.linux place=$folder ;;
    Classes/*) folder=Classes place=$folder ;;
    *) folder='' place='' ;;
    esac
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
# A new engine folder has to be given its place before its code can be checked.
while IFS= read -r -d '' path; do
    file=${path#"$root"/}
    folder_of "$file"
    if [ -z "${rank[$folder]:-}" ]; then
        echo "$file: in no known layer; give its folder a place in $0"
        errors=$((errors + 1))
    fi
done < <(find "$root/engine" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

tops=()
for top in engine Classes proj.linux; do
    [ -d "$root/$top" ] && tops+=("$root/$top")
done
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]((engine|Classes|proj\.linux)/[^">]+)[">]'
# One grep: "path:line:text" for each include of a header of the tree.
while IFS= read -r hit; do
    path=${hit%%:*}
    rest=${hit#*:}
    line_no=${rest%%:*}
    [[ ${rest#*:} =~ $include ]] || continue
    file=${path#"$root"/}
    target=${BASH_REMATCH[1]}
    folder_of "$file"
    own=$folder
    [ -n "${rank[$own]:-}" ] || continue  # named above, as a file in no known layer
    folder_of "$target"
    if [ -z "${rank[$folder]:-}" ]; then
        echo "$file:$line_no: includes $target, which is in no known layer"
        errors=$((errors + 1))
    elif [ -n "${allowed["$file $place"]:-}" ]; then
        continue
    elif [ "${rank[$folder]}" -gt "${rank[$own]}" ]; then
        echo "$file:$line_no: $own includes $target from the higher layer $folder"
        errors=$((errors + 1))
    elif [ "$folder" = platform/linux ] && [ "$own" != platform/linux ] && [ -z "${wires[$own]:-}" ]; then
        echo "$file:$line_no: $own includes $target; only the program includes the platform"
        errors=$((errors + 1))
    fi
done < <(grep -rnE --include='*.h' --include='*.cpp' "$include" "${tops[@]}" | sort -t: -k1,1 -k2,2n || true)

# The GL entry points come through engine/render/GL.h alone: there each
# call that changes a texture gives it a new generation on its way to the
# driver, which a file that included the driver's header would bypass.
gl_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*<GLES2/'
while IFS= read -r hit; do
    path=${hit%%:*}
    rest=${hit#*:}
    file=${path#"$root"/}
    [ "$file" = engine/render/GL.h ] && continue
    echo "$file:${rest%%:*}: includes the GL header directly; include engine/render/GL.h"
    errors=$((errors + 1))
done < <(grep -rnE --include='*.h' --include='*.cpp' "$gl_header" "${tops[@]}" | sort -t: -k1,1 -k2,2n || true)

if [ "$errors" -ne 0 ]; then
    echo "$errors include(s) against the layer order (${layers[*]}); see $allow"
    exit 1
fi
echo "layers in order: ${layers[*]}"
