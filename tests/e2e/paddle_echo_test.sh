# kv37's echo practice with a paddle on a serial port's status inputs (a
# pseudo-terminal through the modem shim, as in paddle_serial_test): the
# key opened from KV_PADDLE reaches the echo drill, what is keyed is read
# back as the answer, and the session goes into the history as eco-A with
# the fist's columns.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV37="$KV_BIN_DIR/kv37"
SHIM="$KV_TEST_BIN_DIR/libkv_modem_shim.so"
NAME=$(printf 'Q0XYZ\377\377\377.005')
for f in "$KV37" "$SHIM"; do [ -e "$f" ] || kv_fail "missing $f"; done

run_dir="$KV_E2E_TMP/run"
data="$KV_E2E_TMP/data"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"

kv_open_pty pts

script="$KV_E2E_TMP/paddle.in"
mkfifo "$script"
kv_start eco 100 35 "$run_dir" env KV_SOUND=none KV_COPY=eco XDG_DATA_HOME="$data" \
  "KV_PADDLE=serial:$pts,mode=iambic-b" LD_PRELOAD="$SHIM" "$KV_E2E_PRELOAD_ASAN" \
  KV_PADDLE_TTY="$pts" KV_MODEM_IN="$script" "$KV37"
exec 9> "$script"
kv_wait_for eco "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_capture eco | grep -q "KV_COPY=eco necesita" && kv_fail "the key did not reach the echo drills"
kv_type eco a
kv_wait_for eco "BIEN SEGUIDAS" 20
sleep 3  # the item has sounded (5 characters at 15 WPM)
# Five Es (dits a character gap apart), then a word gap ends the answer.
for _ in 1 2 3 4 5; do echo "300 CTS=1"; echo "40 CTS=0"; done >&9
# The answer ends only once keying has started: marked, it was read.
kv_wait_for eco "DE 5 CARACTERES BIEN" 20
kv_send eco Escape
kv_wait_for eco "RESUMEN DE LA COPIA - SERIES ALEATORIAS" 15
kv_wait_for eco "MANIPULACION" 5
kv_send eco Enter
kv_wait_for eco "<S> SALIR DEL SUBPROGRAMA Y TERMINA" 10
kv_type eco s
[ "$(kv_wait_exit eco)" = 0 ] || kv_fail "kv37 did not end cleanly"
history="$data/kv37/copia.csv"
line=$(sed -n 2p "$history")
echo "history: $line"
# The copy's eight columns, then the fist's thirteen: the speed sent first.
echo "$line" | grep -qE '^[0-9T:-]{19},eco-A,15,5,[0-9]+,[0-9]+,[0-9]+,"[^"]*",[0-9]+,' ||
  kv_fail "history line: $line"
echo "paddle_echo: ok"
