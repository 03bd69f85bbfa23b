# Sourced: start_virtual_display GEOMETRY [CORES] starts a virtual X server
# (Xvfb) of its own, sets DISPLAY to it and virtual_display_server to its
# process; stop_virtual_display stops it. Without -noreset the server resets
# whenever its last client disconnects, and a program connecting during the
# reset finds no display. The server chooses a free display number itself
# and writes it once it takes connections: choosing one here and starting
# the server after would race another run on the machine for the same
# number. CORES, when given, pins the server (taskset). Returns non-zero,
# with a line, when no server came up within 10 s.
start_virtual_display() {
  local geometry=$1 cores=${2:-} numberfile number= pin=()
  [ -n "$cores" ] && pin=(taskset -c "$cores")
  numberfile=$(mktemp)
  "${pin[@]}" Xvfb -displayfd 3 -noreset -screen 0 "$geometry" -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
  virtual_display_server=$!
  for _ in $(seq 100); do
    number=$(tr -dc 0-9 <"$numberfile")
    [ -n "$number" ] && break
    kill -0 "$virtual_display_server" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$numberfile"
  if [ -z "$number" ]; then
    echo "the virtual display did not start" >&2
    stop_virtual_display
    return 1
  fi
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
}

stop_virtual_display() {
  [ -n "${virtual_display_server:-}" ] || return 0
  kill "$virtual_display_server" 2>/dev/null
  wait "$virtual_display_server" 2>/dev/null
  virtual_display_server=
}
