#!/usr/bin/env bash
# Scene-file loading speed: builds bench/sceneload in a release tree, reads
# its mixed scene file and its single-menu files, and prints one table of
# medians with the goals. With BENCH_BASE set, the same benchmark is also
# built against that revision's engine and run in turns with this one, and
# the table compares the two.
#
# Settings from the environment:
#   BENCH_READS   timed reads of each file in one run (default 9; the menus get half)
#   BENCH_ROUNDS  runs of the program; the table shows medians of the runs (default 3)
#   BENCH_MENUS   items of the single-menu files (default "500 1000 2000 4000")
#   BENCH_BASE    a git revision to compare with (for example main)
set -euo pipefail
cd "$(dirname "$0")/.."

reads=${BENCH_READS:-9}
rounds=${BENCH_ROUNDS:-3}
menus=${BENCH_MENUS:-"500 1000 2000 4000"}

bash scripts/deps.sh
build=$(bash scripts/build.sh release bench_sceneload)
programs=("after:$build/bench/sceneload/bench_sceneload")

if [ -n "${BENCH_BASE:-}" ]; then
  # The revision's own sources, with this benchmark added where it has none.
  base_src="$build/sceneload-base/src"
  rm -rf "$base_src"
  mkdir -p "$base_src"
  git archive "$BENCH_BASE" | tar -x -C "$base_src"
  if [ ! -d "$base_src/bench/sceneload" ]; then
    cp -r bench/sceneload "$base_src/bench/"
    printf '\nadd_subdirectory(sceneload)\n' >>"$base_src/bench/CMakeLists.txt"
  fi
  SOURCE_DIR=$base_src BUILD_DIR=$build/sceneload-base/build bash scripts/build.sh release bench_sceneload >/dev/null
  programs=("before:$build/sceneload-base/build/bench/sceneload/bench_sceneload" "${programs[@]}")
fi

export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; round++)); do
  for entry in "${programs[@]}"; do
    name=${entry%%:*}
    # shellcheck disable=SC2086  # the menu sizes are separate arguments
    "${entry#*:}" "$reads" $menus 2>/dev/null | sed "s/^/$name /" >>"$results" || {
      echo "the $name program failed" >&2
      exit 1
    }
  done
done

echo
echo "$(date +%F), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), median of $rounds runs of $reads reads"
echo
awk -v names="$( ((${#programs[@]} > 1)) && echo "before after" || echo "after")" '
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    prog = $1; file = $2
    for (i = 3; i <= NF; ++i) { split($i, kv, "="); value[prog, file, kv[1]] = value[prog, file, kv[1]] " " kv[2] }
    if (!(file in seen)) { seen[file] = 1; files[++nfiles] = file }
  }
  END {
    n = split(names, who, " ")
    header = "| file | nodes |"; rule = "|---|---:|"
    for (k = 1; k <= n; ++k) {
      suffix = n > 1 ? " " who[k] : ""
      header = header " CPU ms" suffix " | nodes / s" suffix " | bytes / node" suffix " | µs / menu item" suffix " |"
      rule = rule "---:|---:|---:|---:|"
    }
    print header; print rule
    for (f = 1; f <= nfiles; ++f) {
      file = files[f]; split(value[who[n], file, "records"], r, " ")
      line = "| " file " | " r[1] " |"
      for (k = 1; k <= n; ++k) {
        ms = median(value[who[k], file, "ms"])
        rate = median(value[who[k], file, "records_per_s"])
        bytes = median(value[who[k], file, "bytes_per_record"])
        perItem = file ~ /^menu/ ? sprintf("%.2f", ms * 1000 / (r[1] - 1)) : "-"
        if (file ~ /^menu/) { last[k] = ms * 1000 / (r[1] - 1); if (!(k in first)) first[k] = last[k] }
        if (file == "mixed") mixedRate[k] = rate
        line = line sprintf(" %.2f | %.0f | %.0f | %s |", ms, rate, bytes, perItem)
      }
      print line
    }
    print ""
    for (k = 1; k <= n; ++k) {
      label = n > 1 ? who[k] ": " : ""
      printf "%smixed file %.0f nodes a second (goal 150000: %s); menus %.2f times the time per item at the largest size as at the smallest (linear: about 1)\n",
        label, mixedRate[k], (mixedRate[k] >= 150000 ? "met" : sprintf("missed by %.0f %%", 100 - mixedRate[k] / 1500)),
        last[k] / first[k]
    }
  }' "$results"
