# Files that are not what they seem, on a real disk: kv37hlp shown a FIFO or
# /dev/zero answers at once and leaves on a key; kv37 finds a FIFO under the
# settings file's name and says so; G saves through a symbolic link, keeping
# the link, and refuses a read-only settings file, leaving it whole; a stop
# signal in the middle of a save leaves no temporary file.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

HLP="$KV_BIN_DIR/kv37hlp"
KV37="$KV_BIN_DIR/kv37"
NAME=$(printf 'Q0XYZ\377\377\377.005')
DELIVERED="$KV_SOURCE_DIR/data/settings.005"
[ -x "$HLP" ] && [ -x "$KV37" ] || kv_fail "no kv37hlp or kv37 in $KV_BIN_DIR"

# kv37hlp on a FIFO with no writer, and on an endless device: the read error
# shows (nothing blocks, nothing reads for ever) and a key ends it.
fifo_dir="$KV_E2E_TMP/fifo"
mkdir -p "$fifo_dir"
mkfifo "$fifo_dir/tubo"
for target in tubo /dev/zero; do
  s=help-$(basename "$target")
  kv_start "$s" 80 25 "$fifo_dir" env KV_SOUND=none "$HLP" "$target"
  kv_wait_for "$s" "ERROR LEYENDO DISCO$target" 5
  kv_wait_for "$s" "DIGITAR TECLA"
  kv_send "$s" Escape
  status=$(kv_wait_exit "$s" 5)
  [ "$status" = 0 ] || kv_fail "$s: kv37hlp ended with status $status"
  kv_check_clean "$s"
done

# kv37 with a FIFO under the settings file's name stops at once and says
# that the name is there but is no file.
mkfifo "$fifo_dir/$NAME"
kv_start settings-fifo 100 35 "$fifo_dir" env KV_SOUND=none "$KV37"
status=$(kv_wait_exit settings-fifo 5)
[ "$status" = 1 ] || kv_fail "settings-fifo: kv37 ended with status $status, not 1"
kv_wait_for settings-fifo "File not found"
kv_wait_for settings-fifo "existe"
kv_check_clean settings-fifo
[ -p "$fifo_dir/$NAME" ] || kv_fail "settings-fifo: the FIFO was replaced"

# G through a symbolic link: the link stays and the file it names is saved.
link_dir="$KV_E2E_TMP/link"
mkdir -p "$link_dir/store"
cp "$DELIVERED" "$link_dir/store/mine.005"
printf ' 1 \r\n' >> "$link_dir/store/mine.005"  # a line past 35: a save drops it
ln -s store/mine.005 "$link_dir/$NAME"
kv_start link 100 35 "$link_dir" env KV_SOUND=none "$KV37"
kv_wait_for link "<G> GRABAR LOS  PARAMETROS EN DISCO"
kv_type link g
sleep 0.5
kv_type link s
status=$(kv_wait_exit link)
[ "$status" = 0 ] || kv_fail "link: kv37 ended with status $status"
[ -L "$link_dir/$NAME" ] || kv_fail "link: the symbolic link was replaced by a file"
cmp -s "$link_dir/store/mine.005" "$DELIVERED" || kv_fail "link: the linked file was not saved"
[ "$(ls -A "$link_dir/store")" = mine.005 ] || kv_fail "link: files left: $(ls -A "$link_dir/store")"

# G on a settings file of mode 0444 in a writable folder (even as root): the
# save fails as a failed save does and the file stays as it was.
ro_dir="$KV_E2E_TMP/readonly"
mkdir -p "$ro_dir"
cp "$DELIVERED" "$ro_dir/$NAME"
printf ' 1 \r\n' >> "$ro_dir/$NAME"
cp "$ro_dir/$NAME" "$ro_dir/before"
chmod 0444 "$ro_dir/$NAME"
kv_start readonly 100 35 "$ro_dir" env KV_SOUND=none "$KV37"
kv_wait_for readonly "<G> GRABAR LOS  PARAMETROS EN DISCO"
kv_type readonly g
status=$(kv_wait_exit readonly)
[ "$status" = 1 ] || kv_fail "readonly: kv37 ended with status $status, not 1"
kv_check_clean readonly
kv_wait_for readonly "Permission denied"
kv_wait_for readonly "el archivo anterior queda intacto"
cmp -s "$ro_dir/$NAME" "$ro_dir/before" || kv_fail "readonly: the read-only file was changed"
[ "$(stat -c %a "$ro_dir/$NAME")" = 444 ] || kv_fail "readonly: the file's mode changed"
[ "$(ls -A "$ro_dir" | wc -l)" = 2 ] || kv_fail "readonly: files left: $(ls -A "$ro_dir")"

# SIGTERM and SIGHUP while kv37 saves over and over (a stream of G): the
# stop path removes the save's temporary file; the settings file is whole.
sig_dir="$KV_E2E_TMP/signal"
mkdir -p "$sig_dir"
cp "$DELIVERED" "$sig_dir/$NAME"
for round in 1 2 3 4 5 6; do
  s=signal-$round
  sig=TERM
  [ $((round % 2)) = 0 ] && sig=HUP
  kv_start "$s" 100 35 "$sig_dir" env KV_SOUND=none "$KV37"
  kv_wait_for "$s" "<G> GRABAR LOS  PARAMETROS EN DISCO"
  pid=$(kv_program_pid "$s")
  for i in $(seq 1 40); do kv_type "$s" gggggggggg; done
  sleep "0.0$round"
  kill -"$sig" "$pid"
  kv_wait_exit "$s" > /dev/null
  cmp -s "$sig_dir/$NAME" "$DELIVERED" || kv_fail "$s: the settings file is broken after SIG$sig"
  [ "$(ls -A "$sig_dir")" = "$NAME" ] || kv_fail "$s: SIG$sig left: $(ls -A "$sig_dir" | cat -v)"
done

echo "special_files_test: ok"
