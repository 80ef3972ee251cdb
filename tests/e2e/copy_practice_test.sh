# Copy practice in a real terminal: KV_COPY=1 turns drill A into one group
# at a time, typed and marked, with the summary at Escape and a line in the
# history under XDG_DATA_HOME; `kv37 --progreso` charts it; an unusable
# KV_COPY says so once and leaves the drills as they are.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV37="$KV_BIN_DIR/kv37"
NAME=$(printf 'Q0XYZ\377\377\377.005')
[ -x "$KV37" ] || kv_fail "no kv37 in $KV_BIN_DIR"

run_dir="$KV_E2E_TMP/run"
data="$KV_E2E_TMP/data"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"

# No history yet.
out=$(XDG_DATA_HOME="$data" "$KV37" --progreso) || kv_fail "--progreso without history failed"
echo "$out" | grep -qF "Todavía no hay historial de copia." || kv_fail "--progreso said: $out"

# A history that is there but cannot be read is named with the reason, not
# taken for no history.
odd="$KV_E2E_TMP/odd"
mkdir -p "$odd/kv37/copia.csv"
XDG_DATA_HOME="$odd" "$KV37" --progreso > "$KV_E2E_TMP/out" 2> "$KV_E2E_TMP/err"
status=$?
[ "$status" = 1 ] || kv_fail "--progreso on a folder: status $status, not 1"
[ "$(cat "$KV_E2E_TMP/err")" = "kv37: no se puede leer el historial de copia $odd/kv37/copia.csv: es una carpeta" ] ||
  kv_fail "--progreso on a folder said: $(cat "$KV_E2E_TMP/out" "$KV_E2E_TMP/err")"

kv_start copy 100 35 "$run_dir" env KV_SOUND=none KV_COPY=1 XDG_DATA_HOME="$data" "$KV37"
kv_wait_for copy "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_type copy a
kv_wait_for copy "COPIA> ESCRIBA LO QUE OYE"
# Typed while the group sounds; the blank ends the copy, the marks come when it has sounded.
kv_type copy "eeeee "
kv_wait_for copy "DE 5 CARACTERES BIEN" 20
kv_capture copy | grep -qE "COPIA> [0-5] DE 5 CARACTERES BIEN [0-9]+ % ■ [01] DE 1 GRUPOS BIEN" ||
  kv_fail "no score row after the first group"
kv_send copy Escape
kv_wait_for copy "RESUMEN DE LA COPIA - SERIES ALEATORIAS" 15
kv_wait_for copy "CARACTERES ENVIADOS       5"
kv_send copy Enter
kv_wait_for copy "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_type copy s
status=$(kv_wait_exit copy)
[ "$status" = 0 ] || kv_fail "kv37 ended with status $status"
kv_check_clean copy

history="$data/kv37/copia.csv"
[ -s "$history" ] || kv_fail "no history at $history"
[ "$(sed -n 1p "$history")" = "fecha,ejercicio,ppm,enviados,correctos,porciento,sobrantes,fallos" ] ||
  kv_fail "history header: $(sed -n 1p "$history")"
[ "$(wc -l < "$history")" = 2 ] || kv_fail "history has $(wc -l < "$history") lines, not 2"
sed -n 2p "$history" | grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2},A,15,5,[0-5],' ||
  kv_fail "history line: $(sed -n 2p "$history")"

out=$(XDG_DATA_HOME="$data" "$KV37" --progreso) || kv_fail "--progreso failed"
echo "$out" | grep -qF "Progreso de la copia: 1 sesión" || kv_fail "--progreso said: $out"
echo "$out" | grep -qE "  A  15 .* +[0-9]+ %$" || kv_fail "--progreso has no bar: $out"

# An unusable value: one notice, and drill A as without copy practice.
kv_start odd 100 35 "$run_dir" env KV_SOUND=none KV_COPY=tal XDG_DATA_HOME="$data" "$KV37"
kv_wait_for odd "KV_COPY=tal no se entiende"
kv_type odd a
kv_wait_for odd "<ESCAPE> TERMINA"
sleep 1
kv_capture odd | grep -qF "COPIA>" && kv_fail "copy practice ran with KV_COPY=tal"
kv_send odd Escape
kv_wait_for odd "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_type odd s
status=$(kv_wait_exit odd)
[ "$status" = 0 ] || kv_fail "kv37 ended with status $status"
[ "$(wc -l < "$history")" = 2 ] || kv_fail "a drill without copy practice wrote history"

echo "copy practice: ok"
