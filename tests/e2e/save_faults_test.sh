# Saving (G) when the folder is read-only or the disk is full: kv37 stops,
# the terminal is back, the user reads why, and the old settings file is
# whole. A save killed outright leaves the old or the new file, never a
# broken or missing one. Needs tmpfs mounts (root); skipped where the machine
# cannot mount them.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV37="$KV_BIN_DIR/kv37"
NAME=$(printf 'Q0XYZ\377\377\377.005')
DELIVERED="$KV_SOURCE_DIR/data/settings.005"
[ -x "$KV37" ] || kv_fail "no kv37 in $KV_BIN_DIR"

MOUNTS=()
unmount_all() {
  # The panes' programs sit in the mounts: they go first.
  tmux -L "$KV_E2E_SOCKET" kill-server > /dev/null 2>&1
  for m in "${MOUNTS[@]}"; do umount "$m" 2> /dev/null || umount -l "$m"; done
  kv_cleanup
}
trap unmount_all EXIT

# A fresh tmpfs of SIZE at DIR holding the delivered settings file.
small_disk() {
  local dir=$1 size=$2
  mkdir -p "$dir"
  mount -t tmpfs -o "size=$size" tmpfs "$dir" 2> /dev/null || return 1
  MOUNTS+=("$dir")
  cp "$DELIVERED" "$dir/$NAME"
}

if ! small_disk "$KV_E2E_TMP/probe" 64k; then
  echo "save_faults_test: skipped: this machine cannot mount a tmpfs (needs root and mount rights)"
  exit 77  # CTest reports it as skipped
fi

# Starts kv37 in DIR, presses G, and checks that it stops with MESSAGE and
# leaves the old file whole and no temporary file behind.
save_fails() {
  local s=$1 dir=$2 message=$3
  kv_start "$s" 100 35 "$dir" env KV_SOUND=none "$KV37"
  kv_wait_for "$s" "<G> GRABAR LOS  PARAMETROS EN DISCO"
  kv_type "$s" g
  status=$(kv_wait_exit "$s")
  [ "$status" = 1 ] || kv_fail "$s: kv37 ended with status $status, not 1"
  kv_check_clean "$s"
  kv_wait_for "$s" "$message"
  kv_wait_for "$s" "el archivo anterior queda intacto"
  cmp -s "$dir/$NAME" "$DELIVERED" || kv_fail "$s: the old settings file was changed"
  [ "$(ls -A "$dir" | grep -vc '^fill$')" = 1 ] || kv_fail "$s: files left behind: $(ls -A "$dir")"
}

# Read-only: as root a read-only folder is still writable, a read-only
# mount is not.
ro="$KV_E2E_TMP/ro"
small_disk "$ro" 64k || kv_fail "cannot mount a second tmpfs"
mount -o remount,ro "$ro" || kv_fail "cannot make $ro read-only"
save_fails read-only "$ro" "Permission denied"

# Disk full: the file written by the save does not fit.
full="$KV_E2E_TMP/full"
small_disk "$full" 64k || kv_fail "cannot mount a third tmpfs"
dd if=/dev/zero of="$full/fill" bs=1k count=1000 2> /dev/null
save_fails disk-full "$full" "Disk full"

# Killed in the middle of saving: kv37 saves over and over (a stream of G)
# and is killed at a different moment each round; what the folder holds is
# always the whole file.
kill_dir="$KV_E2E_TMP/kill"
small_disk "$kill_dir" 1m || kv_fail "cannot mount a fourth tmpfs"
for round in 1 2 3 4 5; do
  s=kill-$round
  kv_start "$s" 100 35 "$kill_dir" env KV_SOUND=none "$KV37"
  kv_wait_for "$s" "<G> GRABAR LOS  PARAMETROS EN DISCO"
  pid=$(kv_program_pid "$s")
  for i in $(seq 1 40); do kv_type "$s" gggggggggg; done
  sleep "0.0$round"
  kill -KILL "$pid"
  kv_wait_exit "$s" > /dev/null
  [ -e "$kill_dir/$NAME" ] || kv_fail "$s: the settings file is missing after the kill"
  cmp -s "$kill_dir/$NAME" "$DELIVERED" || kv_fail "$s: the settings file is broken after the kill"
  # A temporary file the kill left is not a settings file and is never read.
  rm -f "$kill_dir/$NAME".??????
done

echo "save_faults_test: ok"
