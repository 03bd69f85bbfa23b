#!/usr/bin/env bash
# Every commit's subject is at most 72 characters; the detail goes in the
# body (CONTRIBUTING.md). The rule came in after the commit below, so only
# the commits made since it are checked: older history is left as it is.
#
# Usage: check-commit-subjects.sh [RANGE]   default: the commits after the rule
set -euo pipefail
cd "$(dirname "$0")/.."

readonly last_old=7624e2c77a51ed5ce031b34bea370b221a2397d0
readonly last_old_time=2026-12-16T06:16:51+00:00
readonly limit=72

if ! git rev-parse --git-dir >/dev/null 2>&1; then
    echo "commit subjects: not a git checkout, nothing to check"
    exit 0
fi
if [ $# -gt 0 ]; then
    range=("$1")
elif git cat-file -e "$last_old^{commit}" 2>/dev/null; then
    range=("$last_old..HEAD")
else
    # A shallow clone may not hold the last old commit: its time marks
    # where the rule starts.
    range=(--since="$last_old_time" HEAD)
fi

long=0
while IFS= read -r -d '' entry; do
    hash=${entry%% *}
    subject=${entry#* }
    if [ "${#subject}" -gt "$limit" ]; then
        echo "${hash:0:7}: subject of ${#subject} characters (at most $limit): $subject"
        long=$((long + 1))
    fi
done < <(git log -z --format='%H %s' "${range[@]}")

if [ "$long" -ne 0 ]; then
    echo "$long commit subject(s) over $limit characters; put the detail in the body"
    exit 1
fi
echo "commit subjects: all within $limit characters"
