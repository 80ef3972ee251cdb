# Echo practice asked for without a key: KV_COPY=eco and no KV_PADDLE says so
# once, and drills A, D and P are copy practice as with KV_COPY=1.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV37="$KV_BIN_DIR/kv37"
NAME=$(printf 'Q0XYZ\377\377\377.005')
[ -x "$KV37" ] || kv_fail "no kv37 in $KV_BIN_DIR"

run_dir="$KV_E2E_TMP/run"
data="$KV_E2E_TMP/data"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"

kv_start eco 100 35 "$run_dir" env -u KV_PADDLE KV_SOUND=none KV_COPY=eco XDG_DATA_HOME="$data" "$KV37"
kv_wait_for eco "KV_COPY=eco necesita KV_PADDLE: A, D y P siguen con la practica de copia."
kv_wait_for eco "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
[ "$(kv_capture eco | grep -c "KV_COPY=eco")" = 1 ] || kv_fail "the notice is not shown once"
kv_type eco a
kv_wait_for eco "COPIA> ESCRIBA LO QUE OYE"
kv_type eco "eeeee "
kv_wait_for eco "DE 5 CARACTERES BIEN" 20
kv_send eco Escape
kv_wait_for eco "RESUMEN DE LA COPIA - SERIES ALEATORIAS" 15
kv_send eco Enter
kv_wait_for eco "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_type eco s
status=$(kv_wait_exit eco)
[ "$status" = 0 ] || kv_fail "kv37 ended with status $status"
kv_check_clean eco

history="$data/kv37/copia.csv"
sed -n 2p "$history" | grep -qE '^[0-9T:-]{19},A,15,5,[0-5],[0-9]+,[0-9]+,"[^"]*"$' ||
  kv_fail "history line: $(sed -n 2p "$history")"

echo "echo practice without a key: ok"
