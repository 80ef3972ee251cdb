# kv37 in a real terminal: the menu from the settings file with its running
# clock, configuration and back, saving, S leaving the terminal clean; and a
# folder without the settings file stopping with a readable message.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV37="$KV_BIN_DIR/kv37"
NAME=$(printf 'Q0XYZ\377\377\377.005')
[ -x "$KV37" ] || kv_fail "no kv37 in $KV_BIN_DIR"

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"

kv_start menu 100 35 "$run_dir" env KV_SOUND=none "$KV37"
kv_wait_for menu "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_wait_for menu "MODULO PARA PRACTICA Y EMISION DE CODIGO MORSE"
kv_wait_for menu "<D> PRACTICA DE SEÑALES DISTINTIVAS"

# The clock on row 2 keeps running while the menu waits.
clock() { kv_capture menu | sed -n 2p | grep -oE '[0-9]{2}:[0-9]{2}:[0-9]{2}'; }
first=$(clock)
[ -n "$first" ] || kv_fail "no clock on row 2"
tries=60
while [ "$(clock)" = "$first" ]; do
  [ "$tries" -gt 0 ] || kv_fail "the clock stayed at $first"
  sleep 0.05
  tries=$((tries - 1))
done

# A lower-case letter opens the configuration screen; Escape comes back.
kv_type menu c
kv_wait_for menu "CONFIGURACION GENERAL DE PARAMETROS"
kv_wait_for menu "DIGITAR <ESCAPE> SI DESEA ABANDONAR"
kv_send menu Escape
kv_wait_for menu "<S> SALIR DEL SUBPROGRAMA Y TERMINA"

# G saves: the delivered file is already in the form a save writes.
rm -f "$run_dir/$NAME"
kv_type menu g
tries=100
while [ ! -s "$run_dir/$NAME" ]; do
  [ "$tries" -gt 0 ] || kv_fail "G wrote no settings file"
  sleep 0.05
  tries=$((tries - 1))
done
cmp -s "$run_dir/$NAME" "$KV_SOURCE_DIR/data/settings.005" || kv_fail "G wrote another file than the one read"

kv_type menu s
status=$(kv_wait_exit menu)
[ "$status" = 0 ] || kv_fail "kv37 ended with status $status after S"
kv_check_clean menu
kv_capture menu | grep -qF "SALIR DEL SUBPROGRAMA" && kv_fail "the menu is still on the terminal after S"

# kv39 stopping with an error (its settings file gone since kv37 started):
# kv37 shows kv39's own reason with its message, on rows cleared for it.
child_dir="$KV_E2E_TMP/child"
mkdir -p "$child_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$child_dir/$NAME"
kv_start child 100 35 "$child_dir" env KV_SOUND=none "$KV37"
kv_wait_for child "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
rm -f "$child_dir/$NAME"
kv_type child e
kv_wait_for child "KV39 TERMINO CON ERROR (ESTADO 1)"
kv_wait_for child "File not found"
kv_capture child | grep -q "DIGITE UNA TECLA PARA VOLVER AL MENU *$" ||
  kv_fail "the menu shows through the message row"
kv_type child s
kv_wait_for child "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_type child s
kv_wait_exit child > /dev/null

# No settings file: the program stops before any menu, and says how to get one.
empty_dir="$KV_E2E_TMP/empty"
mkdir -p "$empty_dir"
kv_start nofile 100 35 "$empty_dir" env KV_SOUND=none "$KV37"
status=$(kv_wait_exit nofile)
[ "$status" != 0 ] || kv_fail "kv37 without a settings file ended with status 0"
kv_wait_for nofile "File not found"
kv_wait_for nofile "kv37 --init"
kv_check_clean nofile
[ -z "$(ls -A "$empty_dir")" ] || kv_fail "kv37 created files in a folder without settings"

echo "kv37 menu: ok"
