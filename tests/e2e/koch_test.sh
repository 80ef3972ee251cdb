# The Koch course in a real terminal, heard on the recording: a fresh
# history starts at lesson 1 with only K and M; a hundred characters copied
# right move the student to lesson 2, whose character U sounds three times
# on the summary and is drawn in the next session; KV_COPY=koch:10 draws
# only the first eleven characters; a lesson out of range is a notice and
# the course goes on; `kv37 --progreso` charts the lessons.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV37="$KV_BIN_DIR/kv37"
DECODE="$KV_TEST_BIN_DIR/kv_morse_wav_decode"
NAME=$(printf 'Q0XYZ\377\377\377.005')
DOT_MS=30  # 40 wpm
[ -x "$KV37" ] || kv_fail "no kv37 in $KV_BIN_DIR"
[ -x "$DECODE" ] || kv_fail "no kv_morse_wav_decode in $KV_TEST_BIN_DIR"

run_dir="$KV_E2E_TMP/run"
data="$KV_E2E_TMP/data"
history="$data/kv37/copia.csv"
mkdir -p "$run_dir"
# The delivered settings at 40 wpm, so that a hundred characters take a minute.
sed -e '16s/.*/ .52375 /' -e '17s/.*/ 1.57125 /' "$KV_SOURCE_DIR/data/settings.005" > "$run_dir/$NAME"

# The characters heard so far, without the word gaps.
heard() { "$DECODE" "$1" "$DOT_MS" | tr -d ' \n'; }

# Starts kv37 with KV_COPY=$2 recording to $3 and opens drill A.
start_drill() {
  local s=$1 copy=$2 wav=$3
  kv_start "$s" 100 35 "$run_dir" env KV_SOUND="wav:$wav" KV_COPY="$copy" XDG_DATA_HOME="$data" "$KV37"
  kv_wait_for "$s" "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
  kv_type "$s" a
}

# Copies $3 groups as the recording has them, each when its fifth character
# has sounded; then Escape ends the drill.
copy_groups() {
  local s=$1 wav=$2 n=$3 i tries text
  for ((i = 0; i < n; i++)); do
    tries=400
    while text=$(heard "$wav") && [ "${#text}" -lt $((5 * i + 5)) ]; do
      tries=$((tries - 1))
      [ "$tries" -gt 0 ] || kv_fail "group $((i + 1)) did not sound (heard '$text')"
      sleep 0.05
    done
    kv_type "$s" "${text:$((5 * i)):5} "
  done
  kv_wait_for "$s" "$((5 * n)) DE $((5 * n)) CARACTERES 100 % ■ $n DE $n GRUPOS ■ 40/39 PPM" 10
  kv_send "$s" Escape
  kv_wait_for "$s" "RESUMEN DE LA COPIA - CURSO KOCH" 10
}

end_program() {
  local s=$1 status
  kv_send "$s" Enter
  kv_wait_for "$s" "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
  kv_type "$s" s
  status=$(kv_wait_exit "$s")
  [ "$status" = 0 ] || kv_fail "kv37 ended with status $status"
  kv_check_clean "$s"
}

# Lesson 1 from a fresh history: only K and M; twenty groups copied right.
start_drill one koch "$KV_E2E_TMP/one.wav"
kv_wait_for one "COPIA> LECCION 1 ■ 40/39 PPM ■ <ENTER> O <ESPACIO> TERMINA LA COPIA"
copy_groups one "$KV_E2E_TMP/one.wav" 20
kv_wait_for one "Siguiente lección: 2, nuevo carácter U"
kv_capture one | grep -qE "VELOCIDAD EFECTIVA +39 PPM" || kv_fail "no effective speed on the summary"
sleep 2  # the U three times
end_program one
text=$(heard "$KV_E2E_TMP/one.wav")
[ "${text: -3}" = UUU ] || kv_fail "the summary did not sound U three times: ${text: -8}"
groups=${text:0:100}
[[ "$groups" =~ ^[KM]{100}$ ]] || kv_fail "lesson 1 sounded more than K and M: $groups"
[[ "$groups" == *K* && "$groups" == *M* ]] || kv_fail "lesson 1 did not sound both K and M: $groups"
[[ "${text:100:${#text}-103}" =~ ^[KM]*$ ]] || kv_fail "the group cut by Escape: ${text:100}"
tail -n 1 "$history" | grep -qE '^[0-9T:-]{19},koch-1,40,100,100,100,0,"K:0/[0-9]+ M:0/[0-9]+"$' ||
  kv_fail "history line: $(tail -n 1 "$history")"

# Lesson 2 follows from the history: U comes in.
start_drill two koch "$KV_E2E_TMP/two.wav"
kv_wait_for two "COPIA> LECCION 2 ■"
copy_groups two "$KV_E2E_TMP/two.wav" 8
kv_wait_for two "La lección 2 sigue: hacen falta 100 caracteres (hubo 40)"
end_program two
text=$(heard "$KV_E2E_TMP/two.wav")
[[ "$text" =~ ^[KMU]+$ ]] || kv_fail "lesson 2 sounded more than K, M and U: $text"
[[ "$text" == *U* ]] || kv_fail "lesson 2 never sounded U: $text"
tail -n 1 "$history" | grep -qF ",koch-2,40,40,40,100,0," || kv_fail "history line: $(tail -n 1 "$history")"

# Lesson 10 asked for: the first eleven characters only.
start_drill ten koch:10 "$KV_E2E_TMP/ten.wav"
kv_wait_for ten "COPIA> LECCION 10 ■"
copy_groups ten "$KV_E2E_TMP/ten.wav" 12
end_program ten
text=$(heard "$KV_E2E_TMP/ten.wav")
[[ "$text" =~ ^[KMURESNAPTL]{60,}$ ]] || kv_fail "lesson 10 sounded more than its eleven: $text"
tail -n 1 "$history" | grep -qF ",koch-10,40,60,60,100,0," || kv_fail "history line: $(tail -n 1 "$history")"

# A lesson that is not one: a notice, and the course where it was.
kv_start odd 100 35 "$run_dir" env KV_COPY=koch:99 XDG_DATA_HOME="$data" "$KV37"
kv_wait_for odd "KV_COPY=koch:99: la lección va de 1 a 41; el curso Koch sigue donde lo dejó."
kv_type odd a
kv_wait_for odd "COPIA> LECCION 10 ■"
kv_send odd Escape
kv_wait_for odd "RESUMEN DE LA COPIA - CURSO KOCH"
end_program odd

out=$(XDG_DATA_HOME="$data" "$KV37" --progreso) || kv_fail "--progreso failed"
echo "$out" | grep -qF "Curso Koch: 3 sesiones; la próxima empieza en la lección 10" ||
  kv_fail "--progreso said: $out"
echo "$out" | grep -qE "^[0-9-]{10} [0-9:]{5}   1 █ {40} 100 %    100$" || kv_fail "no lesson 1 bar: $out"
echo "$out" | grep -qE "^[0-9-]{10} [0-9:]{5}   2 ██ {39} 100 %     40$" || kv_fail "no lesson 2 bar: $out"
echo "$out" | grep -qE "^[0-9-]{10} [0-9:]{5}  10 █{10} {31} 100 %     60$" || kv_fail "no lesson 10 bar: $out"
echo "$out" | grep -qF "Acierto por carácter de la lección 10 en las últimas 3 sesiones:" ||
  kv_fail "no accuracy by character: $out"
while IFS= read -r line; do
  [ "${#line}" -le 80 ] || kv_fail "--progreso wider than 80 columns: $line"
done <<< "$out"

echo "koch course: ok"
