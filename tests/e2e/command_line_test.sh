# The three programs' command lines: --help and --version end at once with
# status 0 and leave the terminal alone, anything else is one line of error
# and the usage with status 2; kv37 --init puts the delivered settings file
# in the current folder and never replaces one; kv37hlp without a help file
# in the folder shows the delivered one.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

NAME=$(printf 'Q0XYZ\377\377\377.005')
version=$(sed -n 's/^project(kv37 VERSION \([0-9.]*\).*/\1/p' "$KV_SOURCE_DIR/CMakeLists.txt")
[ -n "$version" ] || kv_fail "no project version in CMakeLists.txt"

work="$KV_E2E_TMP/work"
mkdir -p "$work"
cd "$work" || kv_fail "no work folder"

for p in kv37 kv39 kv37hlp; do
  bin="$KV_BIN_DIR/$p"
  [ -x "$bin" ] || kv_fail "no $p in $KV_BIN_DIR"

  out=$("$bin" --help < /dev/null 2> "$KV_E2E_TMP/err")
  [ $? = 0 ] || kv_fail "$p --help: status not 0"
  [ -s "$KV_E2E_TMP/err" ] && kv_fail "$p --help wrote to stderr: $(cat "$KV_E2E_TMP/err")"
  echo "$out" | head -n 1 | grep -q "^Uso: $p " || kv_fail "$p --help does not start with its usage: $out"
  # Every option on a line of its own under "Opciones:", and the text around
  # the option names in one language, spelled with its accents.
  case $p in
    kv37) opts="--help --version --init --progreso" ;;
    *) opts="--help --version" ;;
  esac
  for o in $opts; do
    echo "$out" | sed -n '/^Opciones:$/,/^$/p' | grep -qE "^  $o[, ]" || kv_fail "$p --help does not list $o"
  done
  echo "$out" | grep -q "^Options" && kv_fail "$p --help has a line in English"
  words=$(echo "$out" | sed -E 's/--[a-z]+//g' | grep -owiE \
    'codigo|configuracion|version|opcion|practicas?|menu|emision|modulo|manipulacion|omision|paises|alli|instalacion|demas|parametros|Pag' |
    sort -u | tr '\n' ' ')
  [ -z "$words" ] || kv_fail "$p --help spells without accents: $words"
  case $p in
    kv37) vars="KV_SOUND KV_BAND KV_COPY KV_CALL KV_KEY" ;;
    kv39) vars="KV_SOUND KV_KEY" ;;
    kv37hlp) vars="KV_SOUND" ;;
  esac
  for v in $vars; do echo "$out" | grep -q "^  $v " || kv_fail "$p --help does not explain $v"; done

  "$bin" --help > /dev/full 2> /dev/null
  [ $? = 1 ] || kv_fail "$p --help into a full device did not fail"

  out=$("$bin" --version < /dev/null)
  [ $? = 0 ] || kv_fail "$p --version: status not 0"
  [ "$out" = "$p $version" ] || kv_fail "$p --version says '$out', not '$p $version'"

  "$bin" --no-such-option < /dev/null > "$KV_E2E_TMP/out" 2> "$KV_E2E_TMP/err"
  status=$?
  [ "$status" = 2 ] || kv_fail "$p with an unknown option: status $status, not 2"
  [ -s "$KV_E2E_TMP/out" ] && kv_fail "$p with an unknown option wrote to stdout"
  [ "$(head -n 1 "$KV_E2E_TMP/err")" = "$p: opción desconocida: --no-such-option" ] ||
    kv_fail "$p: unknown option reported as: $(cat "$KV_E2E_TMP/err")"
  sed -n 2p "$KV_E2E_TMP/err" | grep -q "^Uso: $p" || kv_fail "$p: no usage after the error"
done

# kv37 and kv39 take no arguments; kv37hlp takes a file name.
"$KV_BIN_DIR/kv37" extra < /dev/null > /dev/null 2>&1
[ $? = 2 ] || kv_fail "kv37 with an argument: status not 2"

# Nothing above touched the folder.
[ -z "$(ls -A "$work")" ] || kv_fail "the options left files: $(ls -A "$work")"

# --init: the delivered file under its 12-byte name, said so, status 0.
out=$("$KV_BIN_DIR/kv37" --init 2>&1)
[ $? = 0 ] || kv_fail "kv37 --init in an empty folder failed: $out"
cmp -s "$work/$NAME" "$KV_SOURCE_DIR/data/settings.005" || kv_fail "kv37 --init did not copy the delivered file"
echo "$out" | grep -qF "$(pwd -P)" || kv_fail "kv37 --init does not say where it wrote: $out"

# Again: the file the user may have changed stays as it is, status 1.
printf 'mine\r\n' > "$work/$NAME"
out=$("$KV_BIN_DIR/kv37" --init 2>&1)
[ $? = 1 ] || kv_fail "kv37 --init over an existing file: status not 1"
echo "$out" | grep -q "no se cambia" || kv_fail "kv37 --init does not say it left the file: $out"
[ "$(cat "$work/$NAME")" = "$(printf 'mine\r')" ] || kv_fail "kv37 --init replaced an existing file"

# The programs start from what --init wrote.
rm -f "$work/$NAME"
"$KV_BIN_DIR/kv37" --init > /dev/null || kv_fail "second kv37 --init failed"
kv_start menu 100 35 "$work" env KV_SOUND=none "$KV_BIN_DIR/kv37"
kv_wait_for menu "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_type menu s
status=$(kv_wait_exit menu)
[ "$status" = 0 ] || kv_fail "kv37 after --init ended with status $status"

# No KV37.HLP here: kv37hlp shows the delivered help, under its own name.
kv_start help 80 25 "$work" env KV_SOUND=none "$KV_BIN_DIR/kv37hlp"
kv_wait_for help "AYUDA PARA EL OPERADOR"
kv_capture help | head -n 1 | grep -qF "KV37.HLP" || kv_fail "the delivered help is not named KV37.HLP"
kv_send help Escape
status=$(kv_wait_exit help)
[ "$status" = 0 ] || kv_fail "kv37hlp ended with status $status"
kv_check_clean help

echo "command line: ok"
