# Sourced: run_with_options SCRIPT sets the array `extra` to the options of
# an input script's #run-with line, less its screenshot series (saving
# pictures is no part of a player's frame, nor of what a frame shows).
run_with_options() {
  extra=()
  local line words i
  line=$(grep -m1 '^#run-with ' "$1") || return 0
  read -r -a words <<<"${line#\#run-with }"
  for ((i = 0; i < ${#words[@]}; i++)); do
    if [ "${words[i]}" = --screenshot-every ]; then i=$((i + 2)); continue; fi
    extra+=("${words[i]}")
  done
}
