# kv39 keying a rig's own keyer through Hamlib's rigctld: the dummy rig
# (rigctld -m 1) logs at -vvvvv every text it is sent and every KEYSPD it is
# set to; they must be what kv39 sent: the speed at start and after "+",
# typed text at once, a memory and a prosign; Escape sends nothing more, and
# leaving stops the rig's keyer. A rigctld that
# does not answer gives one notice and kv39 goes on with the sidetone; so
# does a link that streams bytes without a newline, or that goes quiet,
# within a few seconds, and kv39 still ends at once.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV39="$KV_BIN_DIR/kv39"
NAME=$(printf 'Q0XYZ\377\377\377.005')
command -v rigctld > /dev/null || kv_fail "rigctld is missing (Debian package libhamlib-utils)"

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
awk 'NR == 16 { print " .6983333 \r"; next } NR == 17 { print " 2.095 \r"; next }
     NR == 20 { print " 30 \r"; next } { print }' "$KV_SOURCE_DIR/data/settings.005" > "$run_dir/$NAME"

rig_log="$KV_E2E_TMP/rigctld.log"
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 30000))
  rigctld -m 1 -T 127.0.0.1 -t "$port" -vvvvv > "$rig_log" 2>&1 &
  rig=$!
  for _ in $(seq 40); do
    (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null && break 2
    sleep 0.05
  done
  kill "$rig" 2> /dev/null
done
trap 'kill $rig 2> /dev/null; kv_cleanup' EXIT

# What the dummy rig was told, in order.
sent_texts() { sed -n "s/^rigctl(d): b 'currVFO' '\\(.*\\)' '' ''\$/\\1/p" "$rig_log" | tr -d '\n'; }
set_speeds() { sed -n 's/^dummy_set_level called: KEYSPD \([0-9]*\).*/\1/p' "$rig_log" | tr '\n' ' '; }
stops() { grep -ac "cmd=stop_morse" "$rig_log"; }
wait_sent() {
  for _ in $(seq 100); do [ "$(sent_texts)" = "$1" ] && return 0; sleep 0.1; done
  kv_fail "rigctld was sent \"$(sent_texts)\", not \"$1\""
}

kv_start tx 100 62 "$run_dir" env KV_SOUND=none "KV_KEY=rigctld:127.0.0.1:$port" "$KV39"
kv_wait_for tx "VELOCIDAD ACTUAL de TRABAJO> 30 WPM"
kv_capture tx | grep -q "KV_KEY" && kv_fail "a notice for a working rigctld"
kv_type tx e
kv_wait_for tx "Velocidad> 30 WPM"
kv_type tx paris
kv_wait_for tx "PARIS"
wait_sent "PARIS"
kv_type tx +
kv_wait_for tx "Velocidad> 31 WPM"
kv_send tx M-2
kv_wait_for tx "QRZ? DE Q0XYZ K" 20
wait_sent "PARISQRZ? DE Q0XYZ K"
[ "$(set_speeds)" = "30 31 " ] || kv_fail "KEYSPD was set to: $(set_speeds)"
# F9 (Alt+9) is AR, sent as the rig keyers' "+".
kv_send tx M-9
wait_sent "PARISQRZ? DE Q0XYZ K+"

# Escape in a memory: nothing more goes to the rig. (The cut that Escape
# sends the tone output also stops the rig's keyer, stop_morse.)
kv_send tx M-1
wait_sent "PARISQRZ? DE Q0XYZ K+CQ C"
kv_send tx Escape
sleep 1
sent=$(sent_texts)
sleep 1
[ "$(sent_texts)" = "$sent" ] || kv_fail "text went to the rig after Escape: \"$(sent_texts)\""
case "$sent" in
  "PARISQRZ? DE Q0XYZ K+CQ"*) ;;
  *) kv_fail "the memory did not go to the rig: \"$sent\"" ;;
esac
[ "$sent" != "PARISQRZ? DE Q0XYZ K+CQ CQ CQ DE Q0XYZ Q0XYZ Q0XYZ + K" ] ||
  kv_fail "Escape did not stop the memory going to the rig"
kv_send tx Escape
kv_wait_for tx "<S> SALIR AL MENU PRINCIPAL DE KV37"
kv_type tx s
[ "$(kv_wait_exit tx)" = 0 ] || kv_fail "kv39 did not end cleanly"
# Leaving stops the rig's keyer.
[ "$(stops)" -ge 1 ] || kv_fail "no stop_morse when kv39 ended"

# Ctrl+Z while a memory goes to the rig, under a shell with job control: on
# fg the rig's keyer is stopped and the rest of the memory is not sent.
JOBS="$KV_SOURCE_DIR/tests/keying/job_shell.sh"
go="$KV_E2E_TMP/tstp.go"
kv_start tstp 100 62 "$run_dir" env KV_SOUND=none "KV_KEY=rigctld:127.0.0.1:$port" "$JOBS" "$go" "$KV39"
kv_wait_for tstp "VELOCIDAD ACTUAL de TRABAJO> 30 WPM"
kv_type tstp e
kv_wait_for tstp "Velocidad> 30 WPM"
before=$(sent_texts)
kv_send tstp M-1
wait_sent "${before}CQ C"
kv_send tstp C-z
kv_wait_for tstp "KV_STOPPED 1" 5
at_stop=$(sent_texts)
stops_at_stop=$(stops)
touch "$go"
kv_wait_gone tstp "KV_STOPPED 1" 5
kv_wait_for tstp "DIGITAR <ESCAPE> PARA TERMINAR LA EMISION"
for _ in $(seq 50); do [ "$(stops)" -gt "$stops_at_stop" ] && break; sleep 0.1; done
[ "$(stops)" -gt "$stops_at_stop" ] || kv_fail "no stop_morse after fg"
sleep 1.5
after=$(sent_texts)
[ "$after" = "$at_stop" ] || kv_fail "the memory went on after fg: \"${after#"$at_stop"}\""
kv_send tstp Escape
kv_wait_for tstp "<S> SALIR AL MENU PRINCIPAL DE KV37"
kv_type tstp s
[ "$(kv_wait_exit tstp)" = 0 ] || kv_fail "kv39 did not end cleanly after fg"
kv_check_clean tstp

# Nobody listening on the port: one notice naming the value, and kv39 goes on.
kill "$rig"
wait "$rig" 2> /dev/null
kv_start gone 100 62 "$run_dir" env KV_SOUND=none "KV_KEY=rigctld:127.0.0.1:$port" "$KV39"
kv_wait_for gone "VELOCIDAD ACTUAL de TRABAJO> 30 WPM"
kv_type gone e
kv_wait_for gone "Velocidad> 30 WPM"
kv_type gone paris
kv_wait_for gone "PARIS"
kv_send gone Escape
kv_wait_for gone "<S> SALIR AL MENU PRINCIPAL DE KV37"
kv_type gone s
[ "$(kv_wait_exit gone)" = 0 ] || kv_fail "kv39 did not end cleanly without rigctld"

# A link that misbehaves on 127.0.0.1 (see kv_pty_holder serve): within a
# few seconds a notice and the sidetone only; typing, Escape and S work, and
# kv39 ends at once.
HOLDER="$KV_TEST_BIN_DIR/kv_pty_holder"
[ -x "$HOLDER" ] || kv_fail "missing $HOLDER"
for mode in stream silent mute; do
  mkfifo "$KV_E2E_TMP/$mode.in"
  "$HOLDER" serve "$mode" < "$KV_E2E_TMP/$mode.in" > "$KV_E2E_TMP/$mode.port" &
  server=$!
  exec 8> "$KV_E2E_TMP/$mode.in"
  for _ in $(seq 50); do [ -s "$KV_E2E_TMP/$mode.port" ] && break; sleep 0.05; done
  bad_port=$(cat "$KV_E2E_TMP/$mode.port")
  [ -n "$bad_port" ] || kv_fail "no $mode server"
  s="bad-$mode"
  start=$(date +%s%N)
  kv_start "$s" 100 62 "$run_dir" env KV_SOUND=none "KV_KEY=rigctld:127.0.0.1:$bad_port" "$KV39"
  kv_wait_for "$s" "VELOCIDAD ACTUAL de TRABAJO> 30 WPM" 8
  kv_type "$s" e
  kv_wait_for "$s" "Velocidad> 30 WPM" 8
  kv_type "$s" paris
  kv_wait_for "$s" "PARIS"
  # Told at start, or (mute) by the first sound once a command went unanswered.
  case $mode in
    stream) kv_wait_for "$s" "sin fin de línea" 1 ;;
    silent) kv_wait_for "$s" "rigctld no contesta" 1 ;;
    mute)
      sleep 2.5
      kv_type "$s" e
      kv_wait_for "$s" "rigctld no contesta" 3
      ;;
  esac
  kv_wait_for "$s" "sigue solo" 1
  kv_send "$s" Escape
  kv_wait_for "$s" "<S> SALIR AL MENU PRINCIPAL DE KV37"
  kv_type "$s" s
  [ "$(kv_wait_exit "$s" 5)" = 0 ] || kv_fail "$s: kv39 did not end cleanly"
  took=$((($(date +%s%N) - start) / 1000000))
  echo "$mode: $took ms from start to the end"
  [ "$took" -lt 15000 ] || kv_fail "$s: $took ms"
  exec 8>&-
  wait "$server"
done

echo "keying_rigctld: ok"
