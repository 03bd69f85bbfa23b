#!/usr/bin/env bash
# Installs the Debian packages a command needs. Idempotent and
# non-interactive: does nothing when everything is present.
#
# Usage: deps.sh [run|all]
#   run  what building and running the program needs (scripts/run.sh)
#   all  that and what the tests, the checks and the tools need (default)
set -euo pipefail

set_name=${1:-all}
case $set_name in
  run | all) ;;
  *) echo "deps.sh: no set named '$set_name' (run, all)" >&2; exit 2 ;;
esac

# The program: its build (the release tree configures the tests too, so
# GoogleTest's headers are needed to configure it) and what it reads and
# draws with as it runs.
run_packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev
  nlohmann-json3-dev
  libcurl4-openssl-dev  # the JSON-RPC client's HTTP transport
  uthash-dev
  libsdl2-dev libx11-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  zlib1g-dev libpng-dev libjpeg-dev libtiff-dev libwebp-dev
  libtinyxml2-dev libminizip-dev libfreetype-dev libxxhash-dev
  libopenal-dev libsndfile1-dev libpango1.0-dev libcairo2-dev libfontconfig-dev
  fonts-ipafont-gothic fonts-dejavu-core
)

# The tests, the checks and the trees that share a compiler cache.
test_packages=(
  ccache  # the builds' compiler cache, in build/ccache (scripts/build.sh)
  clang  # the second compiler's check (scripts/clang-check.sh) and the fuzz targets
  clang-format  # scripts/format.sh
  xvfb  # the window tests' virtual display (tests/platform/with_display.sh)
  python3  # the play-through scripts are checked and written by small Python tools
  strace  # the save's crash states are read from the file operations of a real run
  locales  # glibc's locale sources: tests compile a decimal-comma locale
)

packages=("${run_packages[@]}")
if [ "$set_name" = all ]; then packages+=("${test_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
