# kv39 in a real terminal, started from kv37's menu: its menu, keyboard
# sending of a typed word and of a prosign from a function key's alternate,
# Escape back to its menu, and S back to kv37, whose menu is drawn again.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV37="$KV_BIN_DIR/kv37"
NAME=$(printf 'Q0XYZ\377\377\377.005')
[ -x "$KV37" ] || kv_fail "no kv37 in $KV_BIN_DIR"
[ -x "$KV_BIN_DIR/kv39" ] || kv_fail "no kv39 in $KV_BIN_DIR"

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"

kv_start tx 100 62 "$run_dir" env KV_SOUND=none "$KV37"
kv_wait_for tx "<E> EMISION DE CW A TRX DESDE TECLA"

kv_type tx e
kv_wait_for tx "MODULO DE TRANSMISION DE CW CON PC Y TRX"
kv_wait_for tx "<S> SALIR AL MENU PRINCIPAL DE KV37"
kv_wait_for tx "VELOCIDAD ACTUAL de TRABAJO> 15 WPM"

# Keyboard sending: the word is echoed at row 19 as it is keyed.
kv_type tx e
kv_wait_for tx "LOS CARACTERES ESPECIALES, Y MEMORIAS SE ACTIVAN DIGITANDO TECLAS DE FUNCIONES"
kv_wait_for tx "Velocidad> 15 WPM"
kv_type tx paris
kv_wait_for tx "PARIS" 15
[ "$(kv_capture tx | sed -n 19p | sed 's/ *$//')" = "PARIS" ] || kv_fail "the word is not on row 19"
# Alt+- stands for F11: SK.
kv_send tx M--
kv_wait_for tx "PARIS[SK]" 15
# "+" raises the working speed, the pile-up minimum of the file (10), by one.
kv_type tx +
kv_wait_for tx "Velocidad> 11 WPM"

kv_send tx Escape
kv_wait_for tx "<S> SALIR AL MENU PRINCIPAL DE KV37"
kv_type tx s
kv_wait_for tx "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_wait_for tx "MODULO PARA PRACTICA Y EMISION DE CODIGO MORSE"
kv_capture tx | grep -qF "MODULO DE TRANSMISION" && kv_fail "kv39's menu is still on the screen"

kv_type tx s
status=$(kv_wait_exit tx)
[ "$status" = 0 ] || kv_fail "kv37 ended with status $status"
kv_check_clean tx
cmp -s "$run_dir/$NAME" "$KV_SOURCE_DIR/data/settings.005" || kv_fail "the settings file changed without G"

echo "kv39 from kv37: ok"
