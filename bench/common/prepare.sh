# Shared by the benchmark scripts (sourced from the project's top folder).

# Installs what is missing (the build's Debian packages, LOVE, Xvfb and the
# time tool, the way scripts/deps.sh installs), builds the named targets in a
# release tree (BUILD_DIR, default build/release) and exports BENCH_BUILD.
bench_prepare() {  # targets...
  bash scripts/deps.sh
  local missing=() p
  for p in love xvfb xauth time; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    local sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  local build=${BUILD_DIR:-build/release}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_BUILD_TESTS=OFF -DENGINE_BENCH=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "$@"
  export BENCH_BUILD="$build"
}

# Runs the script again, with --inner, under its own Xvfb display. A display
# server left without clients resets itself, and the clients of a freshly
# reset one were seen presenting far slower: -noreset keeps every program on
# the same server state.
bench_under_display() {  # script
  exec xvfb-run -a -s "-screen 0 640x1136x24 -noreset" bash "$1" --inner
}

# The software rasteriser for every program, checked from their renderer
# strings by the scripts.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
