#!/usr/bin/env bash
# The second compiler: clang parses every translation unit of the tree
# (engine, game, program, tools, tests, benchmarks and fuzz targets) with
# the project's warnings as errors, without making code. GCC builds and runs
# everything; this keeps the tree clean for clang too, at a fraction of the
# cost of a second build.
#
# Usage: clang-check.sh [GCC_BUILD_DIR]
#   GCC_BUILD_DIR  a built tree whose headers made at build time (generated/)
#                  are reused; default build/test
set -euo pipefail
cd "$(dirname "$0")/.."
gcc_build=${1:-build/test}
build=${CLANG_BUILD_DIR:-$gcc_build-clang}

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON -DENGINE_BENCH=ON >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; exit 1; }
# The game's answers header is written by the resource generator, which
# only a full build runs.
mkdir -p "$build/generated"
cp "$gcc_build"/generated/*.h "$build/generated/"
python3 scripts/syntax_check.py "$build" "${JOBS:-$(nproc)}"
