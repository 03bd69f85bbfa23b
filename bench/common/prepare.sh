# Shared by the benchmark scripts (sourced from the project's top folder).

# Installs what is missing (the build's Debian packages, peer A's runtime,
# Xvfb and the time tool, the way scripts/deps.sh installs) and builds the named targets in
# the release tree (scripts/build.sh: build/release, or BUILD_DIR), which it
# exports as BUILD_DIR for the script run again under a display.
bench_prepare() {  # targets...
  bash scripts/deps.sh
  local missing=() p
  for p in "$PEER_A_PACKAGE" xvfb xauth time; do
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
  BUILD_DIR=$(bash scripts/build.sh release "$@")
  export BUILD_DIR
}

# Runs the script again, with --inner, under its own Xvfb display. A display
# server left without clients resets itself, and the clients of a freshly
# reset one were seen presenting far slower: -noreset keeps every program on
# the same server state.
bench_under_display() {  # script
  exec xvfb-run -a -s "-screen 0 640x1136x24 -noreset" bash "$1" --inner
}

# Peer A, a 2D engine the sprite and start-up benchmarks compare with: its
# Debian package and the program that runs a folder of its scripts
# (bench/peers/peer-a*).
PEER_A_PACKAGE=love
PEER_A_PROGRAM=love

# The software rasteriser for every program, checked from their renderer
# strings by the scripts.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
