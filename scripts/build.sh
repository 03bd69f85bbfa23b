#!/usr/bin/env bash
# Configures and builds one of the project's named trees; every script that
# needs a build calls this, so that each tree is configured one way only.
#
# Usage: build.sh TREE [TARGET...]
#   TREE    release  optimised, with line tables: the program, the tools,
#                    the benchmarks and the play-through tests
#           test     GCC with AddressSanitizer and UndefinedBehaviorSanitizer
#                    (-O0, line tables): every test
#           clang    clang with the sanitizers, the fuzz targets and the
#                    benchmarks: the second compiler's parse, configured
#                    only (scripts/clang-check.sh)
#           tsan     ThreadSanitizer (-O1), without precompiled headers:
#                    scripts/tsan.sh
#   TARGET  what to build (default: everything the tree makes); "none"
#           configures only
#
# The folder is build/TREE; BUILD_DIR names another. SOURCE_DIR builds
# another checkout's sources (a benchmark's base revision). JOBS sets the compile
# jobs (default: every core). The compiler cache (ccache, when installed)
# keeps its files in build/ccache unless CCACHE_DIR names another folder,
# with paths taken relative to the checkout, so that a clean clone, a CI
# run or a second tree hits it as well as the tree that filled it.
# Prints the folder on its last line of standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

[ $# -ge 1 ] || { sed -n '5,16p' "$0" | sed 's/^# //' >&2; exit 2; }
tree=$1
shift

options=(-G Ninja)
compilers=()
case $tree in
  # Line tables (-g1) are what backtraces and profiles read; full debug
  # information slowed every compile for what only a debugger's variables
  # use (bench/data/2026-12-16-run-command.md).
  release)
    options+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DENGINE_BENCH=ON)
    ;;
  test) options+=(-DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1") ;;
  clang)
    compilers=(CC=clang CXX=clang++)
    # Each area's tests parsed as one unit: cheaper, and a file-local name
    # two test files share fails here (tests/CMakeLists.txt).
    options+=(-DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON -DENGINE_BENCH=ON -DTEST_UNITY_BATCH=0)
    ;;
  # Without precompiled headers, and each test file compiled alone, so that
  # a unit that forgot an include they or a batch's earlier file hid fails
  # here (cmake/Precompiled.cmake).
  tsan)
    options+=(-DCMAKE_BUILD_TYPE=Debug -DENGINE_TSAN=ON "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" -DENGINE_PCH=OFF
      -DTEST_UNITY_BATCH=1)
    ;;
  *) echo "build.sh: no tree named '$tree' (release, test, clang, tsan)" >&2; exit 2 ;;
esac
build=${BUILD_DIR:-build/$tree}

export CCACHE_DIR=${CCACHE_DIR:-$root/build/ccache}
export CCACHE_BASEDIR=$root
# Line tables name the files relative to the build, as the cache's shared
# paths need.
export CCACHE_NOHASHDIR=1
# A unit that loads a precompiled header is cached only when the cache may
# trust the header's macros and time stamps (cmake/Precompiled.cmake).
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

mkdir -p "$build"
if ! env "${compilers[@]}" cmake -S "${SOURCE_DIR:-.}" -B "$build" "${options[@]}" >"$build/configure.log" 2>&1; then
  cat "$build/configure.log" >&2
  exit 1
fi
if [ "${1:-}" != none ]; then
  targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$build" -j "${JOBS:-$(nproc)}" "${targets[@]}" >&2
fi
echo "$build"
