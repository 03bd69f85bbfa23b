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
# The clang tree is GCC_BUILD_DIR-clang; JOBS sets the parses run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
gcc_build=${1:-build/test}
build=$(BUILD_DIR=$gcc_build-clang bash scripts/build.sh clang none)
# The game's answers header is written by the resource generator, which
# only a full build runs.
mkdir -p "$build/generated"
cp "$gcc_build"/generated/*.h "$build/generated/"
python3 scripts/syntax_check.py "$build" "${JOBS:-$(nproc)}"
