# Shared helpers for the end-to-end tests: each test sources this file and
# runs the real programs in panes of its own private tmux server, sends keys,
# waits for text and checks that the terminal is left clean.
#
#   kv_start NAME COLS ROWS DIR PROGRAM [ARGS...]
#       Runs PROGRAM in DIR in a new detached session NAME of COLS x ROWS,
#       with TERM=$KV_E2E_TERM (default tmux-256color) and a UTF-8 locale.
#       When PROGRAM ends the pane stays open and shows "KV_EXIT <status>".
#   kv_send NAME KEY...        tmux key names: F1, Up, PPage, Escape, M-1, C-c
#   kv_type NAME TEXT          types TEXT literally (UTF-8)
#   kv_capture NAME            the pane's text; kv_capture_colours with colours
#   kv_wait_for NAME TEXT [S]  waits up to S seconds (10) until the pane shows TEXT
#   kv_wait_gone NAME TEXT [S] waits until the pane no longer shows TEXT
#   kv_wait_exit NAME [S]      waits for PROGRAM to end and prints its status
#   kv_program_pid NAME        the process id of the running PROGRAM
#   kv_check_clean NAME        after the end: fails unless the terminal is back
#                              in its normal modes (echo, icanon, cursor shown,
#                              main screen, keypad off)
#   kv_fail MESSAGE            reports the failure with the pane and exits 1
#   kv_wait_row NAME ROW TEXT  waits up to 10 s until the pane's row ROW (from
#                              1) reads TEXT, blanks at its end aside
#
# For the tests of the key line and the paddles:
#   kv_open_pty VAR            opens a pseudo-terminal (a serial port to the
#                              programs) that stays until the test ends and
#                              sets VAR to its path
#   kv_now_ns                  CLOCK_MONOTONIC in ns, as the modem shim logs it
#   kv_settings_30wpm FILE     writes the delivered settings at 30 WPM to FILE
#   kv_keyed LOG DOT_NS DASH_NS
#                              sets KV_KEYED to the text the modem shim's LOG
#                              shows keyed; fails when an element or a gap
#                              inside a character is more than 3 ms off
#   $KV_E2E_PRELOAD_ASAN       an ASAN_OPTIONS=... word for `env` beside an
#                              LD_PRELOAD: under AddressSanitizer a shim comes
#                              before its runtime, and that is fine
#
# The server and the temporary folder ($KV_E2E_TMP) go away when the test exits.

set -u
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export KV_SOUND=${KV_SOUND:-none}  # no sound device is probed unless a test asks
unset TMUX

KV_E2E_SOCKET="kv-e2e-$$-${RANDOM}"
KV_E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/kv-e2e.XXXXXX")
KV_E2E_TERM=${KV_E2E_TERM:-tmux-256color}
KV_E2E_LAST=""

command -v tmux > /dev/null || { echo "tmux is needed for the end-to-end tests" >&2; exit 1; }

kv_tmux() { tmux -u -L "$KV_E2E_SOCKET" -f "$KV_E2E_TMP/tmux.conf" "$@"; }

KV_E2E_HOLDERS=()
KV_E2E_HOLDER_FDS=()
KV_E2E_PRELOAD_ASAN="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

kv_cleanup() {
  local fd
  for fd in "${KV_E2E_HOLDER_FDS[@]}"; do exec {fd}>&-; done
  [ ${#KV_E2E_HOLDERS[@]} -eq 0 ] || kill "${KV_E2E_HOLDERS[@]}" 2> /dev/null
  tmux -L "$KV_E2E_SOCKET" kill-server > /dev/null 2>&1
  rm -rf "$KV_E2E_TMP"
}
trap kv_cleanup EXIT

cat > "$KV_E2E_TMP/tmux.conf" << 'EOF'
set -g default-terminal "tmux-256color"
set -g history-limit 0
set -g status off
EOF

# Runs the program, then records how it ended and the terminal's modes.
cat > "$KV_E2E_TMP/run.sh" << 'EOF'
#!/bin/bash
out=$1
shift
trap 'true' INT  # a Ctrl+C for the program must not end this wrapper
"$@"
status=$?
stty -a > "$out.stty" 2>&1
printf '\nKV_EXIT %s\n' "$status"
echo "$status" > "$out.status"
exec sleep 100000
EOF
chmod +x "$KV_E2E_TMP/run.sh"

kv_fail() {
  echo "FAIL: $*" >&2
  if [ -n "$KV_E2E_LAST" ]; then
    echo "--- pane $KV_E2E_LAST:" >&2
    kv_capture "$KV_E2E_LAST" >&2 || true
  fi
  exit 1
}

kv_start() {
  local name=$1 cols=$2 rows=$3 dir=$4
  shift 4
  rm -f "$KV_E2E_TMP/$name.status" "$KV_E2E_TMP/$name.stty"
  KV_E2E_LAST=$name
  kv_tmux new-session -d -s "$name" -x "$cols" -y "$rows" -c "$dir" \
    env TERM="$KV_E2E_TERM" "$KV_E2E_TMP/run.sh" "$KV_E2E_TMP/$name" "$@" ||
    kv_fail "cannot start tmux session $name"
}

kv_send() {
  local name=$1
  shift
  kv_tmux send-keys -t "$name" "$@"
}

kv_type() { kv_tmux send-keys -t "$1" -l "$2"; }

kv_capture() { kv_tmux capture-pane -p -t "$1"; }
kv_capture_colours() { kv_tmux capture-pane -p -e -t "$1"; }

kv_wait_for() {
  local name=$1 text=$2 limit=${3:-10}
  local tries=$((limit * 20))
  while [ "$tries" -gt 0 ]; do
    kv_capture "$name" | grep -qF -- "$text" && return 0
    sleep 0.05
    tries=$((tries - 1))
  done
  KV_E2E_LAST=$name
  kv_fail "pane $name did not show '$text' within ${limit}s"
}

kv_wait_gone() {
  local name=$1 text=$2 limit=${3:-10}
  local tries=$((limit * 20))
  while [ "$tries" -gt 0 ]; do
    kv_capture "$name" | grep -qF -- "$text" || return 0
    sleep 0.05
    tries=$((tries - 1))
  done
  KV_E2E_LAST=$name
  kv_fail "pane $name still shows '$text' after ${limit}s"
}

kv_wait_exit() {
  local name=$1 limit=${2:-10}
  local tries=$((limit * 20))
  while [ ! -s "$KV_E2E_TMP/$name.status" ]; do
    [ "$tries" -gt 0 ] || { KV_E2E_LAST=$name; kv_fail "program in $name did not end within ${limit}s"; }
    sleep 0.05
    tries=$((tries - 1))
  done
  cat "$KV_E2E_TMP/$name.status"
}

kv_program_pid() {
  local wrapper
  wrapper=$(kv_tmux display-message -p -t "$1" '#{pane_pid}')
  ps -o pid= --ppid "$wrapper" | grep -v "^ *$" | while read -r pid; do
    # The wrapper's child that is not its final sleep.
    [ "$(ps -o comm= -p "$pid")" != sleep ] && echo "$pid"
  done | head -n 1
}

kv_check_clean() {
  local name=$1 modes flags
  modes=$(cat "$KV_E2E_TMP/$name.stty" 2> /dev/null) || kv_fail "no terminal modes recorded for $name"
  for mode in echo icanon isig icrnl opost; do
    echo "$modes" | grep -Eq "(^|[ ;])$mode([ ;]|$)" || kv_fail "$name: terminal left without '$mode'"
  done
  flags=$(kv_tmux display-message -p -t "$name" \
    '#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}')
  [ "$flags" = "0 1 0 0" ] ||
    kv_fail "$name: terminal state (alternate screen, cursor, keypad modes) is '$flags', not '0 1 0 0'"
}

kv_wait_row() {
  local name=$1 row=$2 text=$3
  for _ in $(seq 200); do
    [ "$(kv_capture "$name" | sed -n "${row}p" | sed 's/ *$//')" = "$text" ] && return 0
    sleep 0.05
  done
  KV_E2E_LAST=$name
  kv_fail "row $row of $name shows \"$(kv_capture "$name" | sed -n "${row}p")\", not \"$text\""
}

# kv_pty_holder keeps its pseudo-terminal until its standard input, a FIFO
# whose writing end this shell holds, closes.
kv_open_pty() {
  # Odd names for the locals: the caller's variable may be called anything.
  local _kv_n=${#KV_E2E_HOLDERS[@]} _kv_holder="$KV_TEST_BIN_DIR/kv_pty_holder" _kv_fd _kv_pts
  [ -e "$_kv_holder" ] || kv_fail "missing $_kv_holder"
  mkfifo "$KV_E2E_TMP/holder$_kv_n.in"
  "$_kv_holder" < "$KV_E2E_TMP/holder$_kv_n.in" > "$KV_E2E_TMP/pty$_kv_n.name" &
  KV_E2E_HOLDERS+=($!)
  exec {_kv_fd}> "$KV_E2E_TMP/holder$_kv_n.in"
  KV_E2E_HOLDER_FDS+=("$_kv_fd")
  for _ in $(seq 50); do [ -s "$KV_E2E_TMP/pty$_kv_n.name" ] && break; sleep 0.05; done
  _kv_pts=$(cat "$KV_E2E_TMP/pty$_kv_n.name")
  [ -e "$_kv_pts" ] || kv_fail "no pseudo-terminal"
  printf -v "$1" '%s' "$_kv_pts"
}

kv_now_ns() { "$KV_TEST_BIN_DIR/kv_pty_holder" now; }

# Lines 16 and 17 (the dot and dash in ticks) and 20 (the speed).
kv_settings_30wpm() {
  awk 'NR == 16 { print " .6983333 \r"; next } NR == 17 { print " 2.095 \r"; next }
       NR == 20 { print " 30 \r"; next } { print }' "$KV_SOURCE_DIR/data/settings.005" > "$1"
}

kv_keyed() {
  KV_KEYED=$(awk -v dot_ns="$2" -v dash_ns="$3" -v check=1 -v tol_ns=3000000 \
    -f "$KV_SOURCE_DIR/tests/keying/decode_key_log.awk" "$1" 2> "$KV_E2E_TMP/keyed.err") ||
    kv_fail "element or gap lengths off on the key line (log in $1): \"$KV_KEYED\" $(head -5 "$KV_E2E_TMP/keyed.err")"
}
