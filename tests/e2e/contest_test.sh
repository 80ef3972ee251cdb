# The contest run in a real terminal: `kv37 --concurso 2` recorded with
# KV_SOUND=wav:. The same seed brings the same callers after the first CQ,
# so a first run finds a caller's call on the score screen, a second works it
# with a wrong number (an error on the score screen, with the number it
# sent) and a third works it right under band conditions. The recordings
# hold the CQ at the working speed, the callers on their own tones and
# speeds after it and the exchange after Enter; the Cabrillo logs and the
# history lines are written and `kv37 --progreso` shows the runs.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV37="$KV_BIN_DIR/kv37"
NAME=$(printf 'Q0XYZ\377\377\377.005')
check="$KV_TEST_BIN_DIR/kv_contest_wav_check"
band_check="$KV_TEST_BIN_DIR/kv_band_wav_check"
[ -x "$KV37" ] || kv_fail "no kv37 in $KV_BIN_DIR"
[ -x "$check" ] || kv_fail "no kv_contest_wav_check in $KV_TEST_BIN_DIR"

run_dir="$KV_E2E_TMP/run"
data="$KV_E2E_TMP/data"
mkdir -p "$run_dir"
# The delivered settings: 700 Hz at 15 WPM, callers from 500 to 900 Hz at 10 to 25 WPM.
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"
TITLE="CONCURSO DE 2 MINUTOS - EA4ZZ"

now() { date +%s.%N; }

# Starts run NAME with the extra environment given, and calls CQ.
start_run() {
  local s=$1
  shift
  kv_start "$s" 100 35 "$run_dir" env XDG_DATA_HOME="$data" KV_BAND_SEED=5 KV_CALL=ea4zz \
    "$@" "$KV37" --concurso 2
  kv_wait_for "$s" "$TITLE"
  kv_send "$s" F1
  kv_wait_for "$s" "TRANSMITIENDO"
  kv_wait_gone "$s" "TRANSMITIENDO" 30
}

# Escape twice ends the run; the score screen stays until a key.
end_run() {
  local s=$1
  kv_send "$s" Escape
  sleep 0.3
  kv_send "$s" Escape
  kv_wait_for "$s" "RESULTADO DEL CONCURSO"
}

leave() {
  local s=$1
  kv_type "$s" x
  status=$(kv_wait_exit "$s")
  [ "$status" = 0 ] || kv_fail "$s: kv37 ended with status $status"
  kv_check_clean "$s"
}

# 1. Who calls after the first CQ: nobody worked, so all are on the score screen.
start_run probe KV_SOUND=none
sleep 2
end_run probe
call=$(kv_capture probe | grep -A1 "LLAMARON SIN QSO:" | tail -n 1 | tr -d '║' | awk '{print $1}')
[[ "$call" =~ ^[A-Z0-9/]+[0-9][A-Z0-9/]*$ ]] || kv_fail "no caller's call on the score screen: '$call'"
kv_capture probe | grep -qF "QSO ANOTADOS          0" || kv_fail "probe: QSOs logged"
leave probe

# 2. Its call typed right, its number wrong.
t0=$(now)
start_run wrong KV_SOUND="wav:$KV_E2E_TMP/wrong.wav"
sleep 1
kv_type wrong "$call"
t_enter=$(now)
kv_send wrong Enter  # the call and the exchange go out
kv_wait_for wrong "TRANSMITIENDO"
kv_wait_gone wrong "TRANSMITIENDO" 20
sleep 5  # its answer
kv_type wrong 0
kv_send wrong Enter  # logged, and TU
kv_wait_for wrong "QSO 1"
kv_wait_gone wrong "TRANSMITIENDO" 20
end_run wrong
screen=$(kv_capture wrong)
echo "$screen" | grep -qF "CON ERRORES           1" || kv_fail "the wrong number is no error"
row=$(echo "$screen" | grep -E "^║ +1 $call +0 +$call +[0-9]+" | head -n 1)
[ -n "$row" ] || kv_fail "the error does not show what was logged and what was sent"
number=$(echo "$row" | tr -d '║' | awk '{print $5}')
leave wrong

# The recording: the CQ first, alone, on the configured tone at 15 WPM; callers
# after it on tones of their own at speeds of the configured range; the
# exchange at the Enter.
sendings=$("$check" "$KV_E2E_TMP/wrong.wav")
[ -n "$sendings" ] || kv_fail "nothing found in the recording"
read -r first_hz first_wpm first_end <<< "$(echo "$sendings" | head -n 1 |
  sed -E 's/.*end=([0-9.]+) hz=([0-9]+) wpm=([0-9.]+)/\2 \3 \1/')"
awk -v h="$first_hz" -v w="$first_wpm" 'BEGIN { exit !(h >= 690 && h <= 710 && w >= 13 && w <= 17) }' ||
  kv_fail "the first sending is not the CQ at 700 Hz and 15 WPM: $(echo "$sendings" | head -n 1)"
callers=$(echo "$sendings" | awk -v e="$first_end" '{
  split($2, s, "="); split($4, h, "="); split($5, w, "=")
  if (s[2] > e - 0.1 && (h[2] < 680 || h[2] > 720) && w[2] >= 8 && w[2] <= 28) print h[2] }' | sort -u | wc -l)
[ "$callers" -ge 1 ] || kv_fail "no caller on a tone of its own after the CQ: $sendings"
enter_at=$(awk -v a="$t_enter" -v b="$t0" 'BEGIN { print a - b }')
echo "$sendings" | awk -v t="$enter_at" '{
  split($2, s, "="); split($4, h, "="); split($5, w, "=")
  if (s[2] > t - 1.5 && s[2] < t + 2 && h[2] >= 690 && h[2] <= 710 && w[2] >= 13 && w[2] <= 17) ok = 1 }
  END { exit !ok }' || kv_fail "no exchange at 700 Hz after the Enter at ${enter_at}s: $sendings"

# 3. Worked right, under band conditions: noise fills every gap.
start_run right KV_SOUND="wav:$KV_E2E_TMP/right.wav" KV_BAND="snr=12,qrn=1,qsb,qrm,bw=500"
sleep 1
kv_type right "$call"
kv_send right Enter
kv_wait_for right "TRANSMITIENDO"
kv_wait_gone right "TRANSMITIENDO" 20
sleep 5
kv_type right "$number"
kv_send right Enter
kv_wait_for right "QSO 1"
kv_wait_gone right "TRANSMITIENDO" 20
end_run right
kv_capture right | grep -qF "BIEN COPIADOS         1" || kv_fail "the QSO copied right is not counted"
kv_capture right | grep -qF "PUNTUACION            1 X 1 = 1" || kv_fail "no score of 1 x 1"
leave right
if [ -x "$band_check" ]; then
  read -r _ zeros _ <<< "$("$band_check" "$KV_E2E_TMP/right.wav" | tr '=' ' ' | awk '{print $2, $4, $6}')"
  [ "$zeros" -lt 48 ] || kv_fail "no band noise under the contest (zero run of $zeros samples)"
fi

# The files: a Cabrillo log a run, none written over another; a history line a run.
logs=$(ls "$run_dir"/concurso-*.log | wc -l)
[ "$logs" = 3 ] || kv_fail "$logs Cabrillo logs for 3 runs: $(ls "$run_dir")"
grep -l "QSO: 14025 CW .* EA4ZZ *599 001 *$call *599 $number" "$run_dir"/concurso-*.log > /dev/null ||
  kv_fail "no QSO line for $call $number: $(cat "$run_dir"/concurso-*.log)"
grep -q $'^END-OF-LOG:\r$' "$run_dir"/concurso-*.log || kv_fail "the logs do not end as Cabrillo does"
history="$data/kv37/concurso.csv"
[ "$(head -n 1 "$history")" = "fecha,minutos,ppm,indicativo,qsos,correctos,errores,multiplicadores,puntuacion,ritmo" ] ||
  kv_fail "history header: $(head -n 1 "$history")"
[ "$(grep -c ',2,15,EA4ZZ,' "$history")" = 3 ] || kv_fail "history: $(cat "$history")"
grep -q ',2,15,EA4ZZ,1,1,0,1,1,' "$history" || kv_fail "no history line of the QSO right: $(cat "$history")"

out=$(XDG_DATA_HOME="$data" "$KV37" --progreso) || kv_fail "--progreso failed"
echo "$out" | grep -qF "Concursos (kv37 --concurso): 3" || kv_fail "--progreso said: $out"
echo "$out" | grep -qF "Todavía no hay historial de copia." || kv_fail "--progreso lost the copy part: $out"

# Minutes and a call that cannot be used say so once; the run is of ten
# minutes for the home call.
kv_start badmin 100 35 "$run_dir" env KV_SOUND=none XDG_DATA_HOME="$data" KV_CALL="EA 4" \
  "$KV37" --concurso 0
kv_wait_for badmin "no son minutos"
kv_wait_for badmin "no es un indicativo"
kv_wait_for badmin "CONCURSO DE 10 MINUTOS - Q0XYZ"
end_run badmin
leave badmin
echo "ok"
