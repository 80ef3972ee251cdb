# kv39 keying a serial key line: a pseudo-terminal stands for the port and a
# preloaded shim gives it modem lines, logging every change with its
# CLOCK_MONOTONIC time. Typed text and a memory are decoded from the log
# with their timing checked; the lines are lowered as soon as the port is
# opened and HUPCL is set on it; Escape, SIGTERM, the crash signals and
# SIGKILL leave nothing keyed, nor does Ctrl+Z while kv39 is stopped.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV39="$KV_BIN_DIR/kv39"
SHIM="$KV_TEST_BIN_DIR/libkv_modem_shim.so"
NAME=$(printf 'Q0XYZ\377\377\377.005')
for f in "$KV39" "$SHIM"; do [ -e "$f" ] || kv_fail "missing $f"; done

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
kv_settings_30wpm "$run_dir/$NAME"
# At 30 WPM a dot is 0.6983333 ticks: c = 15, n = 22 steps; a dash c = 46, n = 69.
dot_ns=$((22 * 2048 * 1000000000 / 1193182))
dash_ns=$((69 * 2048 * 1000000000 / 1193182))

kv_open_pty pts

# Waits until the key line has closed $2 more times than it had.
wait_keyed() {
  local log=$1 more=$2 had
  had=$(grep -c "DTR=1" "$log")
  for _ in $(seq 200); do
    [ "$(grep -c "DTR=1" "$log")" -ge $((had + more)) ] && return 0
    sleep 0.02
  done
  kv_fail "the memory was not keyed"
}

# Waits until the key line has been open and unchanged for half a second.
wait_quiet() {
  local log=$1 n=0 last=""
  for _ in $(seq 200); do
    cur=$(wc -l < "$log")
    if [ "$cur" = "$last" ] && tail -n 1 "$log" | grep -q "DTR=0"; then
      n=$((n + 1))
      [ $n -ge 10 ] && return 0
    else
      n=0
    fi
    last=$cur
    sleep 0.05
  done
  kv_fail "the key line did not come to rest"
}

start_keyed() {
  local name=$1 log=$2
  : > "$log"
  kv_start "$name" 100 62 "$run_dir" env KV_SOUND=none "KV_KEY=serial:$pts" LD_PRELOAD="$SHIM" "$KV_E2E_PRELOAD_ASAN" \
    KV_MODEM_LOG="$log" KV_MODEM_TTY="$pts" "$KV39"
  kv_wait_for "$name" "VELOCIDAD ACTUAL de TRABAJO> 30 WPM"
}

# --- Typed text and a memory, decoded back.
log="$KV_E2E_TMP/keyed.log"
start_keyed tx "$log"
# Linux raises both lines on open: the first change lowers both, and HUPCL
# is set, before anything is keyed.
head -n 1 "$log" | grep -q " DTR=0 RTS=0$" || kv_fail "the lines were not lowered first: $(head -n 3 "$log")"
grep -q "HUPCL=1" "$log" || kv_fail "HUPCL is not set on the port"
kv_type tx e
kv_wait_for tx "Velocidad> 30 WPM"
kv_type tx paris
kv_wait_for tx "PARIS" 15
wait_quiet "$log"
kv_send tx M-2
kv_wait_for tx "PARISQRZ? DE Q0XYZ K" 20
wait_quiet "$log"
kv_keyed "$log" "$dot_ns" "$dash_ns"
text=$KV_KEYED
echo "keyed: $text"
[ "$text" = "PARIS QRZ? DE Q0XYZ K" ] || kv_fail "keyed \"$text\""
grep -q "RTS=1" "$log" && kv_fail "RTS was raised without ptt="

# --- Escape during a memory: the key line opens and nothing more is keyed
# (today Escape acts between characters, so the character it came in
# finishes: at most the longest one, 0.6 s at 30 WPM).
kv_send tx M-1
wait_keyed "$log" 5
t_escape=$(kv_now_ns)
kv_send tx Escape
sleep 1.5
late=$(awk -v t="$t_escape" '$2 == "DTR=1" && $1 > t + 600000000' "$log" | head -n 1)
[ -z "$late" ] || kv_fail "keyed after Escape: $late"
tail -n 1 "$log" | grep -q "DTR=0" || kv_fail "the key line stayed closed after Escape"
kv_send tx Escape
kv_wait_for tx "<S> SALIR AL MENU PRINCIPAL DE KV37"
kv_type tx s
[ "$(kv_wait_exit tx)" = 0 ] || kv_fail "kv39 did not end cleanly"
tail -n 1 "$log" | grep -q " DTR=0 RTS=0$" || kv_fail "S left a line up"

# --- SIGTERM while a memory is keyed: the handler lowers the lines.
log="$KV_E2E_TMP/term.log"
start_keyed term "$log"
kv_type term e
kv_wait_for term "Velocidad> 30 WPM"
kv_send term M-1
wait_keyed "$log" 5
pid=$(kv_program_pid term)
t_kill=$(kv_now_ns)
kill -TERM "$pid"
[ "$(kv_wait_exit term)" = 143 ] || kv_fail "kv39 did not end by SIGTERM"
tail -n 1 "$log" | grep -q " DTR=0 RTS=0$" || kv_fail "SIGTERM left a line up: $(tail -n 2 "$log")"
late=$(awk -v t="$t_kill" '$2 == "DTR=1" && $1 > t' "$log" | head -n 1)
[ -z "$late" ] || kv_fail "keyed after SIGTERM: $late"

# --- Ctrl+Z while a memory is keyed with PTT, under a shell with job
# control as an interactive one is: before kv39 stops, the lines are
# lowered and the terminal is back in its normal modes; on fg the port is
# taken back as at start (lines low, HUPCL set again), the screen is redrawn,
# what was being sent is cut as by Escape, and typing keys again.
JOBS="$KV_SOURCE_DIR/tests/keying/job_shell.sh"
log="$KV_E2E_TMP/tstp.log"
go="$KV_E2E_TMP/tstp.go"
: > "$log"
kv_start tstp 100 62 "$run_dir" env KV_SOUND=none "KV_KEY=serial:$pts,ptt=rts" LD_PRELOAD="$SHIM" "$KV_E2E_PRELOAD_ASAN" \
  KV_MODEM_LOG="$log" KV_MODEM_TTY="$pts" "$JOBS" "$go" "$KV39"
kv_wait_for tstp "VELOCIDAD ACTUAL de TRABAJO> 30 WPM"
kv_type tstp e
kv_wait_for tstp "Velocidad> 30 WPM"
kv_send tstp M-1
wait_keyed "$log" 5
kv_send tstp C-z
kv_wait_for tstp "KV_STOPPED 1" 5
tail -n 1 "$log" | grep -q " DTR=0 RTS=0$" || kv_fail "stopped with a line up: $(tail -n 2 "$log")"
for mode in echo icanon isig; do
  grep -Eq "(^|[ ;])$mode([ ;]|$)" "$go.stty" || kv_fail "stopped with the terminal without '$mode'"
done
[ "$(kv_tmux display-message -p -t tstp '#{alternate_on}')" = 0 ] ||
  kv_fail "stopped with kv39's screen still on"
sleep 1
[ "$(grep -c HUPCL=1 "$log")" = 1 ] || kv_fail "HUPCL set more than once before fg"
t_cont=$(kv_now_ns)
touch "$go"
kv_wait_gone tstp "KV_STOPPED 1" 5
kv_wait_for tstp "DIGITAR <ESCAPE> PARA TERMINAR LA EMISION"
[ "$(kv_tmux display-message -p -t tstp '#{alternate_on}')" = 1 ] || kv_fail "no screen after fg"
[ "$(grep -c HUPCL=1 "$log")" = 2 ] || kv_fail "the port was not taken back on fg"
sleep 1.5
late=$(awk -v t="$t_cont" '($2 == "DTR=1" || $3 == "RTS=1") && $1 > t' "$log" | head -n 1)
[ -z "$late" ] || kv_fail "the memory went on after fg: $late; $(awk -v t="$t_cont" '$1 > t - 3000000000' "$log" | tr "\n" " ")"
grep DTR "$log" | tail -n 1 | grep -q " DTR=0 RTS=0$" || kv_fail "a line up after fg: $(tail -n 2 "$log")"
# Keying goes on as before.
kv_type tstp e
wait_keyed "$log" 1
wait_quiet "$log"
kv_send tstp Escape
kv_wait_for tstp "<S> SALIR AL MENU PRINCIPAL DE KV37"
kv_type tstp s
[ "$(kv_wait_exit tstp)" = 0 ] || kv_fail "kv39 did not end cleanly after fg"
tail -n 1 "$log" | grep -q " DTR=0 RTS=0$" || kv_fail "S left a line up after fg"
kv_check_clean tstp

# --- Crash signals, even sent from outside: the lines are lowered, then
# kv39 dies of that very signal (no core file is left here).
ulimit -c 0
for sig in SEGV ABRT BUS FPE ILL; do
  log="$KV_E2E_TMP/crash-$sig.log"
  start_keyed "crash-$sig" "$log"
  kv_type "crash-$sig" e
  kv_wait_for "crash-$sig" "Velocidad> 30 WPM"
  kv_send "crash-$sig" M-1
  wait_keyed "$log" 5
  pid=$(kv_program_pid "crash-$sig")
  t_kill=$(kv_now_ns)
  kill -s "$sig" "$pid"
  want=$((128 + $(kill -l "$sig")))
  [ "$(kv_wait_exit "crash-$sig" 5)" = "$want" ] || kv_fail "kv39 did not die of SIG$sig"
  tail -n 1 "$log" | grep -q " DTR=0 RTS=0$" || kv_fail "SIG$sig left a line up: $(tail -n 2 "$log")"
  late=$(awk -v t="$t_kill" '$2 == "DTR=1" && $1 > t' "$log" | head -n 1)
  [ -z "$late" ] || kv_fail "keyed after SIG$sig: $late"
  kv_check_clean "crash-$sig"
done

# --- SIGKILL: no handler runs; what lowers the lines is the kernel, through
# HUPCL, when it closes the port. A pseudo-terminal has no lines to lower,
# so what can be checked is that HUPCL was set on the port and that nothing
# was keyed after the kill.
log="$KV_E2E_TMP/kill.log"
start_keyed kill "$log"
kv_type kill e
kv_wait_for kill "Velocidad> 30 WPM"
kv_send kill M-1
wait_keyed "$log" 5
pid=$(kv_program_pid kill)
kill -KILL "$pid"
t_kill=$(kv_now_ns)
[ "$(kv_wait_exit kill)" = 137 ] || kv_fail "kv39 did not end by SIGKILL"
grep -q "HUPCL=1" "$log" || kv_fail "HUPCL was not set"
sleep 0.5
late=$(awk -v t="$t_kill" '$1 > t' "$log" | head -n 1)
[ -z "$late" ] || kv_fail "the log changed after SIGKILL: $late"

echo "keying_serial: ok"
