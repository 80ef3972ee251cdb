# The real kv37 on a few damaged settings files: a cut file stops it with its
# message and a clean terminal; with a zero dot, a huge page pause or a
# megabyte memory every drill opens and Escape brings the menu back.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV37="$KV_BIN_DIR/kv37"
NAME=$(printf 'Q0XYZ\377\377\377.005')
DELIVERED="$KV_SOURCE_DIR/data/settings.005"
[ -x "$KV37" ] || kv_fail "no kv37 in $KV_BIN_DIR"
MENU="<S> SALIR DEL SUBPROGRAMA Y TERMINA"

# A folder whose settings file is the delivered one with line N replaced
# by TEXT (CR LF added).
damaged_dir() {
  local dir="$KV_E2E_TMP/$1" n=$2 text=$3
  mkdir -p "$dir"
  awk -v n="$n" -v t="$text" 'BEGIN { RS = "\r\n"; ORS = "\r\n" } NR == n { $0 = t } { print }' \
    "$DELIVERED" > "$dir/$NAME"
  echo "$dir"
}

# Cut after line 20: the program stops before any screen, with its message.
cut="$KV_E2E_TMP/cut"
mkdir -p "$cut"
awk 'BEGIN { RS = "\r\n"; ORS = "\r\n" } NR <= 20 { print }' "$DELIVERED" > "$cut/$NAME"
kv_start cut 100 35 "$cut" env KV_SOUND=none "$KV37"
status=$(kv_wait_exit cut)
[ "$status" = 1 ] || kv_fail "kv37 on a cut file ended with status $status, not 1"
kv_wait_for cut "Input past end of file"
kv_check_clean cut

# Every drill and the configuration open and close with Escape; S ends.
walk_drills() {
  local s=$1
  kv_wait_for "$s" "$MENU"
  for key in a c d p q; do
    kv_type "$s" "$key"
    kv_wait_gone "$s" "$MENU" 5
    sleep 0.3
    kv_send "$s" Escape
    kv_wait_for "$s" "$MENU" 5
  done
  kv_type "$s" s
  status=$(kv_wait_exit "$s")
  [ "$status" = 0 ] || kv_fail "$s: kv37 ended with status $status after S"
  kv_check_clean "$s"
}

for variant in "zero-dot 16 0" "huge-page-pause 27 1E+38" "long-memory 28 @"; do
  read -r s n text <<< "$variant"
  dir=$(damaged_dir "$s" "$n" "$text")
  if [ "$text" = @ ]; then # a memory of a mebibyte, too long for awk's arguments
    { head -c 1048576 /dev/zero | tr '\0' K; } > "$dir/memory"
    perl -0777 -i -pe 'BEGIN { local $/; open my $f, "<", shift @ARGV; $m = <$f> } s/^\@\r$/$m\r/m' \
      "$dir/memory" "$dir/$NAME"
    rm "$dir/memory"
  fi
  kv_start "$s" 100 35 "$dir" env KV_SOUND=none "$KV37"
  walk_drills "$s"
done

echo "damaged_settings_test: ok"
