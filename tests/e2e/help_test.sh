# kv37hlp in a real terminal: paging the delivered help and a long file,
# Escape leaving the terminal clean, the messages for a missing file and the
# prompt for a name; and kv37's option H showing the help and coming back to
# the menu.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

HLP="$KV_BIN_DIR/kv37hlp"
KV37="$KV_BIN_DIR/kv37"
SETTINGS=$(printf 'Q0XYZ\377\377\377.005')
[ -x "$HLP" ] || kv_fail "no kv37hlp in $KV_BIN_DIR"

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/KV37.HLP" "$run_dir/"
for i in $(seq 1 100); do printf 'LINEA %d\r\n' "$i"; done > "$run_dir/cien.txt"

row() { kv_capture "$1" | sed -n "$2p"; }
expect_row() {  # NAME ROW TEXT: the row, blanks trimmed, is TEXT
  local got
  got=$(row "$1" "$2" | sed 's/^ *//; s/ *$//')
  [ "$got" = "$3" ] || kv_fail "row $2 of $1 is '$got', not '$3'"
}
wait_row() {  # NAME ROW TEXT: waits until the row, trimmed, is TEXT
  local tries=200
  while [ "$(row "$1" "$2" | sed 's/^ *//; s/ *$//')" != "$3" ]; do
    [ "$tries" -gt 0 ] || expect_row "$@"
    sleep 0.05
    tries=$((tries - 1))
  done
}

# Without an argument: the delivered help, Spanish text shown as written.
kv_start help 80 25 "$run_dir" env KV_SOUND=none "$HLP"
kv_wait_for help "KV37 - PRACTICA Y EMISION DE CODIGO MORSE"
expect_row help 1 "KV37.HLP"
kv_wait_for help "aprender telegrafía (CW)"
kv_wait_for help "ESC SALIR"
kv_send help NPage
kv_wait_gone help "AYUDA PARA EL OPERADOR"
kv_send help End
kv_wait_for help "Buenos DX y 73 de KV37!"
kv_send help Home
kv_wait_for help "AYUDA PARA EL OPERADOR"
kv_send help Escape
status=$(kv_wait_exit help)
[ "$status" = 0 ] || kv_fail "kv37hlp ended with status $status"
kv_check_clean help
kv_capture help | grep -qF "ESC SALIR" && kv_fail "the help is still on the terminal after Escape"

# A file named on the command line, paged by lines and pages.
kv_start pages 80 25 "$run_dir" env KV_SOUND=none "$HLP" cien.txt
kv_wait_for pages "LINEA 21"
expect_row pages 1 "cien.txt"
expect_row pages 3 "LINEA 1"
kv_send pages NPage
wait_row pages 3 "LINEA 22"
expect_row pages 23 "LINEA 42"
kv_send pages Down
wait_row pages 3 "LINEA 23"
expect_row pages 23 "LINEA 43"
kv_send pages Up Up
wait_row pages 3 "LINEA 21"
kv_send pages End
wait_row pages 23 "LINEA 100"
expect_row pages 3 "LINEA 80"
kv_send pages PPage
wait_row pages 3 "LINEA 59"
kv_send pages Escape
status=$(kv_wait_exit pages)
[ "$status" = 0 ] || kv_fail "kv37hlp ended with status $status"
kv_check_clean pages

# A missing file named on the command line: the message stays readable.
kv_start missing 80 25 "$run_dir" env KV_SOUND=none "$HLP" nada.txt
status=$(kv_wait_exit missing)
[ "$status" = 0 ] || kv_fail "kv37hlp ended with status $status for a missing file"
kv_wait_for missing "NO UBICADO nada.txt"
kv_check_clean missing

# No help file in the folder nor beside the program (a copy of it alone): it
# asks for a name, found whatever its case.
ask_dir="$KV_E2E_TMP/ask"
mkdir -p "$ask_dir" "$KV_E2E_TMP/alone/bin"
cp "$run_dir/cien.txt" "$ask_dir/"
cp "$HLP" "$KV_E2E_TMP/alone/bin/"
kv_start ask 80 25 "$ask_dir" env KV_SOUND=none "$KV_E2E_TMP/alone/bin/kv37hlp"
kv_wait_for ask "ARCHIVO? >"
kv_type ask "CIEN.TXT"
kv_send ask Enter
kv_wait_for ask "LINEA 21"
kv_send ask Escape
status=$(kv_wait_exit ask)
[ "$status" = 0 ] || kv_fail "kv37hlp ended with status $status after the prompt"
kv_check_clean ask

# From kv37: H shows the help, Escape brings the menu back, drawn again.
if [ -x "$KV37" ]; then
  cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$SETTINGS"
  kv_start menu 100 35 "$run_dir" env KV_SOUND=none "$KV37"
  kv_wait_for menu "<H> HELP - (COMENTARIOS SOBRE KV37)"
  kv_type menu h
  kv_wait_for menu "AYUDA PARA EL OPERADOR"
  kv_wait_gone menu "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
  kv_send menu NPage
  kv_wait_gone menu "AYUDA PARA EL OPERADOR"
  kv_send menu Escape
  kv_wait_for menu "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
  kv_wait_for menu "MODULO PARA PRACTICA Y EMISION DE CODIGO MORSE"
  kv_capture menu | grep -qF "ESC SALIR" && kv_fail "the help's bar is still on kv37's menu"
  kv_type menu s
  status=$(kv_wait_exit menu)
  [ "$status" = 0 ] || kv_fail "kv37 ended with status $status after S"
  kv_check_clean menu
fi

exit 0
