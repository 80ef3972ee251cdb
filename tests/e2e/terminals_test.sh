# Terminals the programs cannot or must not draw on as usual: one that cannot
# place the cursor stops with the message of an unknown one; with standard
# output redirected the screen goes to the terminal itself and nothing to
# the file; with no terminal at all the program says so; a notice longer than
# a row is shown whole; what libraries print on stderr never lands on the
# screen, and a stderr that is a file keeps getting it.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV37="$KV_BIN_DIR/kv37"
NAME=$(printf 'Q0XYZ\377\377\377.005')
[ -x "$KV37" ] || kv_fail "no kv37 in $KV_BIN_DIR"
run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"
TITLE="MODULO PARA PRACTICA Y EMISION DE CODIGO MORSE"

for term in dumb nosuchterm; do
  s=term-$term
  KV_E2E_TERM=$term kv_start "$s" 100 40 "$run_dir" "$KV37"
  status=$(kv_wait_exit "$s")
  [ "$status" = 1 ] || kv_fail "$s: status $status, not 1"
  kv_wait_for "$s" "No se puede usar este terminal (TERM=$term)"
  kv_capture "$s" | grep -qF "█" && kv_fail "$s: something was drawn"
done

# Standard output into a file: the menu is on the terminal, the file empty.
s=redirected
kv_start "$s" 100 40 "$run_dir" bash -c 'exec "$0" > "$1"' "$KV37" "$KV_E2E_TMP/out.txt"
kv_wait_for "$s" "$TITLE"
kv_type "$s" s
status=$(kv_wait_exit "$s")
[ "$status" = 0 ] || kv_fail "$s: status $status, not 0"
kv_check_clean "$s"
[ -s "$KV_E2E_TMP/out.txt" ] && kv_fail "$s: the screen went into the file"

# Standard input from /dev/null: keys still come from the terminal.
s=stdin-null
kv_start "$s" 100 40 "$run_dir" bash -c 'exec "$0" < /dev/null' "$KV37"
kv_wait_for "$s" "$TITLE"
kv_type "$s" s
status=$(kv_wait_exit "$s")
[ "$status" = 0 ] || kv_fail "$s: status $status, not 0"
kv_check_clean "$s"

# No terminal at all.
(cd "$run_dir" && setsid -w "$KV37" < /dev/null > "$KV_E2E_TMP/none.out" 2> "$KV_E2E_TMP/none.err")
status=$?
[ "$status" = 1 ] || kv_fail "without a terminal: status $status, not 1"
grep -qF "No hay ningún terminal" "$KV_E2E_TMP/none.err" || kv_fail "without a terminal: no message ($(cat "$KV_E2E_TMP/none.err"))"
[ -s "$KV_E2E_TMP/none.out" ] && kv_fail "without a terminal: something was written to standard output"

# A notice wider than the terminal is wrapped, not cut: below the grid when
# there is room, over its last rows for a while otherwise.
for rows in 33 31; do
  s=notice-$rows
  kv_start "$s" 80 "$rows" "$run_dir" env KV_SOUND=wav:/dev/full "$KV37"
  kv_wait_for "$s" "$TITLE"
  kv_wait_for "$s" "No space left on device" 3
  kv_wait_for "$s" "sigue en silencio." 3
  if [ "$rows" = 31 ]; then
    kv_wait_gone "$s" "sigue en silencio." 15
    kv_capture "$s" | sed -n 30p | grep -q "^████████████████" || kv_fail "$s: the grid's last row is not back"
  fi
  kv_type "$s" s
  kv_wait_exit "$s" > /dev/null
  kv_check_clean "$s"
done

# Several notices at once (three unusable settings at start) stand one
# under the other below the grid where their rows fit: each is read.
s=notices-together
kv_start "$s" 80 36 "$run_dir" env KV_SOUND=wav:/dev/full KV_BAND=nada KV_COPY=koch:99 "$KV37"
kv_wait_for "$s" "$TITLE"
kv_wait_for "$s" "KV_COPY=koch:99" 3
screen=$(kv_capture "$s")
for text in "No space left on device" 'KV_BAND: no se entiende "nada"' "KV_COPY=koch:99"; do
  grep -qF -- "$text" <<<"$screen" || kv_fail "$s: '$text' is not shown with the others"
done
kv_type "$s" s
kv_wait_exit "$s" > /dev/null
kv_check_clean "$s"

# While the screen is drawn, a stderr that is the terminal points at
# /dev/null (a library's message would land in the middle of the screen);
# one that is a file is left alone. Both are back as they were afterwards:
# the shell's own message after the program lands where it should.
s=stderr-terminal
kv_start "$s" 100 40 "$run_dir" bash -c '"$0"; echo "after" >&2' "$KV37"
kv_wait_for "$s" "$TITLE"
pid=$(kv_program_pid "$s")
pid=$(ps -o pid= --ppid "$pid" | head -n 1 | tr -d ' ')
[ "$(readlink "/proc/$pid/fd/2")" = /dev/null ] ||
  kv_fail "$s: stderr is $(readlink "/proc/$pid/fd/2") while the screen is drawn"
kv_type "$s" s
kv_wait_exit "$s" > /dev/null
kv_wait_for "$s" "after"
kv_check_clean "$s"

s=stderr-file
kv_start "$s" 100 40 "$run_dir" bash -c 'exec "$0" 2> "$1"' "$KV37" "$KV_E2E_TMP/err.txt"
kv_wait_for "$s" "$TITLE"
pid=$(kv_program_pid "$s")
[ "$(readlink "/proc/$pid/fd/2")" = "$KV_E2E_TMP/err.txt" ] ||
  kv_fail "$s: stderr is $(readlink "/proc/$pid/fd/2"), not the file it was given"
kv_type "$s" s
kv_wait_exit "$s" > /dev/null
kv_check_clean "$s"

echo "terminals_test: ok"
