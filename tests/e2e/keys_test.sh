# The real terminal adapter in tmux: every key the programs use arrives as
# its PC code, whatever the terminal description; the terminal comes back
# clean on every way out; a child program gets the terminal and gives it back.
source "$(dirname "$0")/lib.sh"

BIN=${KV_TEST_BIN_DIR:-}/kv_keyecho
[ -x "$BIN" ] || kv_fail "kv_keyecho not built (KV_TEST_BIN_DIR=${KV_TEST_BIN_DIR:-unset})"

N=0
# expect NAME KEY-OR-TEXT HEX: sends a tmux key (or, with "-l", text) and
# waits for the program to show that it read HEX.
expect() {
  local name=$1
  shift
  local hex=${*: -1}
  if [ "$1" = -l ]; then kv_type "$name" "$2"; else kv_send "$name" "$1"; fi
  N=$((N + 1))
  kv_wait_for "$name" "#$N $hex" 5
}

# Ends the echo with "q" twice and checks the status and the terminal.
quit_clean() {
  local name=$1
  kv_send "$name" q q
  local status
  status=$(kv_wait_exit "$name")
  [ "$status" = 0 ] || kv_fail "$name ended with status $status, not 0"
  kv_check_clean "$name"
}

for term in tmux-256color xterm-256color; do
  s=keys-${term%%-*}
  N=0
  KV_E2E_TERM=$term kv_start "$s" 100 62 "$KV_E2E_TMP" "$BIN"
  kv_wait_for "$s" "STATUS PARENT"

  # Function keys, then the alternates that terminals let through.
  expect "$s" F1 "00 3B"
  expect "$s" F2 "00 3C"
  expect "$s" F3 "00 3D"
  expect "$s" F4 "00 3E"
  expect "$s" F5 "00 3F"
  expect "$s" F6 "00 40"
  expect "$s" F7 "00 41"
  expect "$s" F8 "00 42"
  expect "$s" F9 "00 43"
  expect "$s" F10 "00 44"
  expect "$s" F11 "00 85"
  expect "$s" F12 "00 86"
  expect "$s" M-1 "00 3B"
  expect "$s" M-5 "00 3F"
  expect "$s" M-9 "00 43"
  expect "$s" M-0 "00 44"
  expect "$s" M-- "00 85"
  expect "$s" M-= "00 86"

  expect "$s" Up "00 48"
  expect "$s" Down "00 50"
  expect "$s" Left "00 4B"
  expect "$s" Right "00 4D"
  expect "$s" PPage "00 49"
  expect "$s" NPage "00 51"
  expect "$s" Home "00 47"
  expect "$s" End "00 4F"
  expect "$s" IC "00 52"
  expect "$s" DC "00 53"
  expect "$s" Escape "1B"
  expect "$s" Enter "0D"
  expect "$s" BSpace "08"
  expect "$s" Tab "09"
  expect "$s" KP5 "35"
  expect "$s" -l "a" "61"
  expect "$s" -l "ñ" "A4"
  expect "$s" -l "á" "A0"
  expect "$s" -l "é" "82"
  expect "$s" -l "Ñ" "A5"

  # The box line is drawn with its glyphs, in bright white on blue.
  kv_capture "$s" | head -n 1 | grep -q "^════" || kv_fail "$s: box line not drawn with its glyphs"
  kv_capture_colours "$s" | head -n 1 | grep -q $'\e\\[97m\e\\[44m' ||
    kv_fail "$s: colour 15 on 1 not shown as bright white on blue"

  quit_clean "$s"
  kv_wait_for "$s" "adiós"  # the leave message, on the plain terminal
  kv_wait_for "$s" "KV_EXIT 0"
done

# Stop signals: the terminal is restored and the status is the signal's.
for sig in TERM HUP INT; do
  s=sig-$sig
  N=0
  kv_start "$s" 100 62 "$KV_E2E_TMP" "$BIN"
  kv_wait_for "$s" "STATUS PARENT"
  expect "$s" Up "00 48"
  if [ "$sig" = INT ]; then
    kv_send "$s" C-c
  else
    pid=$(kv_program_pid "$s")
    [ -n "$pid" ] || kv_fail "no program pid in $s"
    kill -s "$sig" "$pid"
  fi
  status=$(kv_wait_exit "$s")
  want=$((128 + $(kill -l "$sig")))
  [ "$status" = "$want" ] || kv_fail "$s: status $status, not $want"
  kv_check_clean "$s"
done

# A stopping error: the terminal is restored, then the message is readable.
s=stop-error
N=0
kv_start "$s" 100 62 "$KV_E2E_TMP" "$BIN"
kv_wait_for "$s" "STATUS PARENT"
kv_send "$s" x
status=$(kv_wait_exit "$s")
[ "$status" = 1 ] || kv_fail "$s: status $status, not 1"
kv_check_clean "$s"
kv_wait_for "$s" "Fallo de prueba: camión"

# A child program takes the terminal and gives it back redrawn; keys work in
# each in turn.
s=child
N=0
kv_start "$s" 100 62 "$KV_E2E_TMP" "$BIN"
kv_wait_for "$s" "STATUS PARENT"
expect "$s" F1 "00 3B"
kv_send "$s" c
N=$((N + 1))
kv_wait_for "$s" "STATUS CHILD"
kv_wait_gone "$s" "STATUS PARENT"
saved=$N
N=0
expect "$s" Up "00 48"
expect "$s" M-0 "00 44"
kv_send "$s" q q
N=$saved
kv_wait_for "$s" "CHILD 0"
kv_wait_for "$s" "STATUS PARENT"
kv_wait_for "$s" "#1 00 3B"  # the parent's own lines, drawn again
kv_capture "$s" | grep -q "fin del hijo" && kv_fail "$s: the child's end message is left over the parent"
expect "$s" Down "00 50"
quit_clean "$s"

# Ctrl+C while the child runs reaches both: both end, the terminal is clean.
s=child-int
N=0
kv_start "$s" 100 62 "$KV_E2E_TMP" "$BIN"
kv_wait_for "$s" "STATUS PARENT"
kv_send "$s" c
kv_wait_for "$s" "STATUS CHILD"
kv_send "$s" C-c
status=$(kv_wait_exit "$s")
[ "$status" = 130 ] || kv_fail "$s: status $status, not 130"
kv_check_clean "$s"

# A terminal smaller than the grid shows the part with the cursor and keeps
# the status row in view; says once that a larger window shows it all; a
# resize redraws it whole.
s=small
N=0
kv_start "$s" 100 30 "$KV_E2E_TMP" "$BIN" 60
kv_wait_for "$s" "agrándela"  # for a few seconds over the last row
for i in $(seq 1 40); do expect "$s" -l "a" "61"; done
kv_wait_gone "$s" "agrándela"  # shown over the last row for a while only
kv_capture "$s" | tail -n 1 | grep -q "STATUS PARENT" || kv_fail "$s: status row not kept in view"
kv_capture "$s" | head -n 1 | grep -q "════" && kv_fail "$s: the top row is shown instead of the cursor's part"
kv_tmux resize-window -t "$s" -x 100 -y 62
kv_wait_for "$s" "════"
kv_capture "$s" | sed -n 60p | grep -q "STATUS PARENT" || kv_fail "$s: after resize the status row is not on row 60"
quit_clean "$s"

echo "keys_test: ok"
