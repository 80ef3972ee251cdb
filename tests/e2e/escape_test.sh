# Escape in a real terminal: a key typed after Escape is a key of its own,
# however late the program looks; Escape behind a long paste in kv39 stops
# the keying within an element and nothing is keyed after it (checked on a
# WAV recording); Ctrl+C behind the same paste ends kv39 at once.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

BIN=${KV_TEST_BIN_DIR:-}/kv_keyecho
KV39="$KV_BIN_DIR/kv39"
NAME=$(printf 'Q0XYZ\377\377\377.005')
[ -x "$BIN" ] || kv_fail "kv_keyecho not built (KV_TEST_BIN_DIR=${KV_TEST_BIN_DIR:-unset})"
[ -x "$KV39" ] || kv_fail "no kv39 in $KV_BIN_DIR"

now() { date +%s.%N; }

# Escape, then "s" after a pause: two keys, never Alt+S.
s=late
kv_start "$s" 100 62 "$KV_E2E_TMP" "$BIN"
kv_wait_for "$s" "STATUS PARENT"
n=0
for pause in 0.05 0.3 1; do
  kv_send "$s" Escape
  sleep "$pause"
  kv_type "$s" s
  kv_wait_for "$s" "#$((n + 2)) 73" 5
  kv_capture "$s" | grep -qF "#$((n + 1)) 1B" || kv_fail "$s: Escape then s after ${pause}s is not Escape, s"
  n=$((n + 2))
done
kv_send "$s" M-s  # together they still are Alt+S
kv_wait_for "$s" "#$((n + 1)) 00 1F" 5
kv_send "$s" q q
kv_wait_exit "$s" > /dev/null

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"
head -c 20000 /dev/zero | tr '\0' 'E' > "$KV_E2E_TMP/paste.txt"
kv_tmux load-buffer -b paste "$KV_E2E_TMP/paste.txt"

# Starts kv39 with a recording and enters keyboard sending; sets START.
start_sending() {
  local name=$1 wav=$2
  START=$(now)
  kv_start "$name" 100 62 "$run_dir" env KV_SOUND="wav:$wav" "$KV39"
  kv_wait_for "$name" "<S> SALIR AL MENU PRINCIPAL DE KV37"
  kv_type "$name" e
  kv_wait_for "$name" "Velocidad>"
}

# The last sample that is not silence, in seconds from the start of the WAV.
last_sound_s() {
  tail -c +45 "$1" | od -An -v -t d2 -w2 |
    awk '{ if ($1 > 300 || $1 < -300) last = NR } END { printf "%.3f\n", last / 48000 }'
}

# While kv39 keys "CQ CQ CQ": Escape, then E after a pause. The Escape
# leaves for the menu and the E is the menu's choice: keyboard sending again,
# on a fresh screen.
for pause in 0.05 0.3 1; do
  s=busy-${pause/./_}
  start_sending "$s" /dev/null
  kv_type "$s" "CQ CQ CQ"
  kv_wait_for "$s" "CQ" 3
  kv_send "$s" Escape
  sleep "$pause"
  kv_type "$s" e
  tries=60
  until row=$(kv_capture "$s" | sed -n 19p | tr -d ' ') && [ -z "$row" ] &&
    kv_capture "$s" | grep -qF "Velocidad>"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || kv_fail "$s: Escape then E after ${pause}s did not start sending afresh"
    sleep 0.05
  done
  kv_send "$s" Escape
  kv_wait_for "$s" "<S> SALIR AL MENU PRINCIPAL DE KV37"
  kv_type "$s" s
  kv_wait_exit "$s" > /dev/null
done

s=paste-escape
start_sending "$s" "$KV_E2E_TMP/escape.wav"
kv_tmux paste-buffer -b paste -t "$s"
sleep 1.5
kv_wait_for "$s" "EEEE"
ESC=$(now)
kv_send "$s" Escape
kv_wait_for "$s" "<S> SALIR AL MENU PRINCIPAL DE KV37" 2
back=$(echo "$(now) - $ESC" | bc)
kv_type "$s" s
status=$(kv_wait_exit "$s")
[ "$status" = 0 ] || kv_fail "$s: kv39 ended with status $status"
kv_check_clean "$s"
# At 15 WPM an element is at most 240 ms; the screen takes a little more.
[ "$(echo "$back < 1.0" | bc)" = 1 ] || kv_fail "$s: the menu came back ${back}s after Escape"
end=$(last_sound_s "$KV_E2E_TMP/escape.wav")
escape_at=$(echo "$ESC - $START" | bc)
# Sound up to the Escape, none after it (the dash it cut, the start-up of the
# recording before the program's own clock: a quarter of a second).
[ "$(echo "$end > $escape_at - 1.0" | bc)" = 1 ] || kv_fail "$s: no keying before the Escape (last at ${end}s)"
[ "$(echo "$end < $escape_at + 0.25" | bc)" = 1 ] ||
  kv_fail "$s: keyed until ${end}s, Escape at ${escape_at}s"

s=paste-ctrl-c
start_sending "$s" "$KV_E2E_TMP/ctrlc.wav"
kv_tmux paste-buffer -b paste -t "$s"
sleep 1.5
kv_wait_for "$s" "EEEE"
INT=$(now)
kv_send "$s" C-c
status=$(kv_wait_exit "$s" 2)
gone=$(echo "$(now) - $INT" | bc)
[ "$status" = 130 ] || kv_fail "$s: status $status, not 130"
kv_check_clean "$s"
[ "$(echo "$gone < 1.0" | bc)" = 1 ] || kv_fail "$s: kv39 ended ${gone}s after Ctrl+C"
end=$(last_sound_s "$KV_E2E_TMP/ctrlc.wav")
int_at=$(echo "$INT - $START" | bc)
[ "$(echo "$end < $int_at + 0.25" | bc)" = 1 ] || kv_fail "$s: keyed until ${end}s, Ctrl+C at ${int_at}s"

echo "escape_test: ok"
