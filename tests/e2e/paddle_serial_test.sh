# kv39 keyed from a paddle on a serial port's status inputs: one
# pseudo-terminal stands for the paddle's port, whose CTS (dit) and DSR (dah)
# the preloaded modem shim changes from a script, another for the key line's
# port (DTR key, RTS PTT), logged by the same shim. The squeezes of an
# iambic-B keyer, a dit memory and a press only the port's counters show are
# keyed; the echo on the screen, the key line's log and the sidetone's
# recording are read back against them; Escape with a paddle held opens the
# key line and drops PTT at once.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV39="$KV_BIN_DIR/kv39"
SHIM="$KV_TEST_BIN_DIR/libkv_modem_shim.so"
DECODE="$KV_SOURCE_DIR/tests/keying/decode_key_log.awk"
WAVCHECK="$KV_TEST_BIN_DIR/kv_paddle_wav_check"
NAME=$(printf 'Q0XYZ\377\377\377.005')
for f in "$KV39" "$SHIM" "$WAVCHECK"; do [ -e "$f" ] || kv_fail "missing $f"; done

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
kv_settings_30wpm "$run_dir/$NAME"
# At 30 WPM a dot is 0.6983333 ticks: c = 15, n = 22 steps, the keyer's dot too.
dot_ns=$((22 * 2048 * 1000000000 / 1193182))
dash_ns=$((3 * dot_ns))

kv_open_pty paddle_pts
kv_open_pty key_pts

script="$KV_E2E_TMP/paddle.in"
mkfifo "$script"
log="$KV_E2E_TMP/lines.log"
wav="$KV_E2E_TMP/sidetone.wav"
: > "$log"
kv_start tx 100 62 "$run_dir" env KV_SOUND="wav:$wav" "KV_KEY=serial:$key_pts,ptt=rts" \
  "KV_PADDLE=serial:$paddle_pts" LD_PRELOAD="$SHIM" "$KV_E2E_PRELOAD_ASAN" \
  KV_MODEM_LOG="$log" KV_MODEM_TTY="$key_pts" KV_PADDLE_TTY="$paddle_pts" KV_MODEM_IN="$script" \
  "$KV39"
exec 9> "$script"
kv_wait_for tx "VELOCIDAD ACTUAL de TRABAJO> 30 WPM"
kv_type tx e
kv_wait_for tx "Velocidad> 30 WPM"

# Milliseconds after the previous change (a dot is 37.8 ms):
# C: dah pressed, dit squeezed in, both released during the second dah;
#    iambic B adds the last dit.
# Q: dah held, a dit tapped during the second dah (the dot memory).
# E: a dit pressed and released between two wake-ups: only TIOCGICOUNT shows it.
# T: a short dah tap.
cat >&9 << 'SCRIPT'
0 DSR=1
10 CTS=1
254 CTS=0 DSR=0
300 DSR=1
189 CTS=1
19 CTS=0
207 DSR=0
700 CTS=1 CTS=0
170 DSR=1
20 DSR=0
SCRIPT
kv_wait_row tx 19 "CQ ET"
sleep 1  # PTT's tail: a word gap
kv_keyed "$log" "$dot_ns" "$dash_ns"
text=$KV_KEYED
echo "keyed: $text"
[ "$text" = "CQ ET" ] || kv_fail "the key line keyed \"$text\""
# PTT rose before the first element by its lead (20 ms) and dropped at the end.
awk '$3 == "RTS=1" && !ptt { ptt = $1 } $2 == "DTR=1" && !key { key = $1 }
     END { if (key - ptt < 19000000 || key - ptt > 22000000) { print key - ptt; exit 1 } }' "$log" ||
  kv_fail "PTT did not lead the key line by 20 ms"
grep -v " IN " "$log" | tail -n 1 | grep -q " DTR=0 RTS=0$" || kv_fail "PTT stayed up after the sending: $(tail -n 2 "$log")"

# --- Escape with the dah paddle held: dahs go out until Escape, then the
# key line opens and PTT drops at once, and the paddle keys nothing more.
had=$(grep -c " DTR=1 " "$log")
echo "300 DSR=1" >&9
for _ in $(seq 200); do
  [ "$(grep -c " DTR=1 " "$log")" -ge $((had + 2)) ] && break
  sleep 0.02
done
[ "$(grep -c " DTR=1 " "$log")" -ge $((had + 2)) ] || kv_fail "the held dah was not keyed"
t_escape=$(kv_now_ns)
kv_send tx Escape
kv_wait_for tx "<S> SALIR AL MENU PRINCIPAL DE KV37"
sleep 0.5
grep -v " IN " "$log" | tail -n 1 | grep -q " DTR=0 RTS=0$" || kv_fail "Escape left a line up: $(tail -n 2 "$log")"
late=$(awk -v t="$t_escape" '$2 != "IN" && $1 > t && ($2 == "DTR=1" || $3 == "RTS=1")' "$log" | head -n 1)
[ -z "$late" ] || kv_fail "keyed after Escape: $late"
released=$(awk -v t="$t_escape" '$2 != "IN" && $1 > t && $3 == "RTS=0" { print $1 - t; exit }' "$log")
[ -n "$released" ] && [ "$released" -lt 200000000 ] || kv_fail "PTT dropped $released ns after Escape"
echo "0 DSR=0" >&9
kv_type tx s
[ "$(kv_wait_exit tx)" = 0 ] || kv_fail "kv39 did not end cleanly"

# --- The sidetone: the same elements, in the recording.
# The ten marks of CQ ET measured; the dahs of the held paddle after them,
# the last cut by Escape.
heard=$("$WAVCHECK" "$wav" "$dot_ns" 10) || kv_fail "sidetone: $heard"
echo "sidetone: $heard"
case "$heard" in
  "-.-. --.- . - -"*) ;;
  *) kv_fail "the sidetone sounded \"$heard\"" ;;
esac

# --- A straight key on the same port that keys the transmitter: the port
# is opened once, the key on CTS and the key line on DTR.
exec 9>&-
rm -f "$script"
mkfifo "$script"
log="$KV_E2E_TMP/shared.log"
: > "$log"
kv_start shared 100 62 "$run_dir" env KV_SOUND=none "KV_KEY=serial:$key_pts" \
  "KV_PADDLE=serial:$key_pts,dah=none" LD_PRELOAD="$SHIM" "$KV_E2E_PRELOAD_ASAN" \
  KV_MODEM_LOG="$log" KV_MODEM_TTY="$key_pts" KV_PADDLE_TTY="$key_pts" KV_MODEM_IN="$script" \
  "$KV39"
exec 9> "$script"
kv_wait_for shared "VELOCIDAD ACTUAL de TRABAJO> 30 WPM"
pid=$(kv_program_pid shared)
opened=$(find "/proc/$pid/fd" -lname "$key_pts" | wc -l)
[ "$opened" = 1 ] || kv_fail "the shared port is open $opened times"
kv_type shared e
kv_wait_for shared "Velocidad> 30 WPM"
# T and E by hand: a dah of 3 dots, a character gap, a dit.
printf '0 CTS=1\n113 CTS=0\n113 CTS=1\n38 CTS=0\n' >&9
kv_wait_row shared 19 "TE"
sleep 0.3
text=$(awk -v dot_ns=$dot_ns -v dash_ns=$dash_ns -f "$DECODE" "$log")
[ "$text" = "TE" ] || kv_fail "the shared port keyed \"$text\""
kv_send shared Escape
kv_wait_for shared "<S> SALIR AL MENU PRINCIPAL DE KV37"
kv_type shared s
[ "$(kv_wait_exit shared)" = 0 ] || kv_fail "kv39 did not end cleanly"
grep -v " IN " "$log" | tail -n 1 | grep -q " DTR=0 RTS=0$" || kv_fail "a line stayed up"

echo "paddle_serial: ok"
