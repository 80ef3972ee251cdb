# The contest run sent with a key: a straight key on a serial port's status
# inputs (a pseudo-terminal through the modem shim, as in
# paddle_serial_test). No F-key is pressed: a CQ keyed by hand is read by the
# decoder and taken as the CQ, so stations call, and the score screen lists
# them; the sidetone is in the recording.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV37="$KV_BIN_DIR/kv37"
SHIM="$KV_TEST_BIN_DIR/libkv_modem_shim.so"
NAME=$(printf 'Q0XYZ\377\377\377.005')
for f in "$KV37" "$SHIM"; do [ -e "$f" ] || kv_fail "missing $f"; done

run_dir="$KV_E2E_TMP/run"
data="$KV_E2E_TMP/data"
mkdir -p "$run_dir"
# The delivered settings: 700 Hz at 15 WPM, a dot of 80 ms.
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"

kv_open_pty pts

script="$KV_E2E_TMP/key.in"
mkfifo "$script"
wav="$KV_E2E_TMP/contest.wav"
kv_start run 100 35 "$run_dir" env KV_SOUND=wav:"$wav" XDG_DATA_HOME="$data" KV_BAND_SEED=5 \
  KV_CALL=ea4zz "KV_PADDLE=serial:$pts,mode=straight" LD_PRELOAD="$SHIM" "$KV_E2E_PRELOAD_ASAN" \
  KV_PADDLE_TTY="$pts" KV_MODEM_IN="$script" "$KV37" --concurso 2
exec 9> "$script"
kv_wait_for run "CONCURSO DE 2 MINUTOS - EA4ZZ"

# "CQ" by hand at 15 WPM: each element after the gap before it. The Q takes
# longer than the pause that ends a message: it must not split the CQ.
key() {
  local gap=$1 pattern=$2 i
  for ((i = 0; i < ${#pattern}; i++)); do
    [ "$i" -gt 0 ] && gap=80
    echo "$gap CTS=1"
    if [ "${pattern:i:1}" = "-" ]; then echo "240 CTS=0"; else echo "80 CTS=0"; fi
  done
}
{ key 300 "-.-."; key 240 "--.-"; } >&9

# The callers answer the CQ and are left unworked.
sleep 12
kv_send run Escape
sleep 0.5
kv_send run Escape
kv_wait_for run "RESULTADO DEL CONCURSO" 15
kv_wait_for run "LLAMARON SIN QSO:" 5
calls=$(kv_capture run | grep -A1 "LLAMARON SIN QSO:" | tail -n 1 | tr -d '║' | awk '{print $1}')
[ -n "$calls" ] || kv_fail "no station called after the keyed CQ"
kv_send run Enter
[ "$(kv_wait_exit run)" = 0 ] || kv_fail "kv37 did not end cleanly"
# The sidetone: the recording holds sound from the first seconds on.
[ "$(stat -c %s "$wav")" -gt 100000 ] || kv_fail "no recording"
echo "contest_paddle: ok ($calls called)"
