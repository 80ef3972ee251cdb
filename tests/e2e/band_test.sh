# Band conditions in the real kv37: an item of KV_BAND that cannot be read is
# named in a notice and the rest is used; a drill recorded with KV_SOUND=wav:
# has band noise under everything (no silence left between its tones) at the
# level snr asks for, and without KV_BAND its gaps are silent as ever; in a
# pile-up with callers=5 several callers are heard at once.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

NAME=$(printf 'Q0XYZ\377\377\377.005')
[ -x "$KV_BIN_DIR/kv37" ] || kv_fail "no kv37 in $KV_BIN_DIR"
check="$KV_TEST_BIN_DIR/kv_band_wav_check"
[ -x "$check" ] || kv_fail "no kv_band_wav_check in $KV_TEST_BIN_DIR"

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"
cp "$KV_SOURCE_DIR/data/KV37.HLP" "$run_dir/KV37.HLP"
KV37_MENU="<S> SALIR DEL SUBPROGRAMA Y TERMINA"

# Pile-ups only (the listening mode on line 23 of the settings), at 25 WPM
# (lines 20 and 21), so that the callers come within the recording.
pileup_dir="$KV_E2E_TMP/pileup"
mkdir -p "$pileup_dir"
sed -e '20s/.*/ 25 \r/' -e '23s/.*/ 4 \r/' "$KV_SOURCE_DIR/data/settings.005" > "$pileup_dir/$NAME"
cp "$KV_SOURCE_DIR/data/KV37.HLP" "$pileup_dir/KV37.HLP"

# Records a few seconds of drill A (or KEY, in DIR) with the given KV_BAND
# (empty: unset).
record() {
  local s=$1 band=$2 wav=$3 key=${4:-a} dir=${5:-$run_dir} seconds=${6:-6}
  if [ -n "$band" ]; then
    kv_start "$s" 100 62 "$dir" env KV_SOUND="wav:$wav" KV_BAND="$band" KV_BAND_SEED=3 "$KV_BIN_DIR/kv37"
  else
    kv_start "$s" 100 62 "$dir" env KV_SOUND="wav:$wav" "$KV_BIN_DIR/kv37"
  fi
  kv_wait_for "$s" "$KV37_MENU"
  kv_type "$s" "$key"
  kv_wait_gone "$s" "$KV37_MENU"
  sleep "$seconds"
  kv_send "$s" Escape
  kv_wait_for "$s" "$KV37_MENU"
  kv_type "$s" s
  status=$(kv_wait_exit "$s")
  [ "$status" = 0 ] || kv_fail "$s: kv37 ended with status $status"
  kv_check_clean "$s"
}

s=notice
kv_start "$s" 100 62 "$run_dir" env KV_BAND="snr=6,snr=loud" "$KV_BIN_DIR/kv37"
kv_wait_for "$s" "snr=loud"
kv_wait_for "$s" "$KV37_MENU"
kv_type "$s" s
kv_wait_exit "$s" > /dev/null

record clean "" "$KV_E2E_TMP/clean.wav"
read -r _ zeros _ <<< "$("$check" "$KV_E2E_TMP/clean.wav" | tr '=' ' ' | awk '{print $2, $4, $6}')"
[ "$zeros" -gt 2400 ] || kv_fail "without KV_BAND the gaps are not silent (longest zero run $zeros)"

record band "snr=10,bw=500" "$KV_E2E_TMP/band.wav"
read -r snr zeros _ <<< "$("$check" "$KV_E2E_TMP/band.wav" | tr '=' ' ' | awk '{print $2, $4, $6}')"
[ "$zeros" -lt 48 ] || kv_fail "band noise stopped during the drill (zero run of $zeros samples)"
awk -v v="$snr" 'BEGIN { exit !(v >= 9 && v <= 11) }' ||
  kv_fail "noise at $snr dB below the tones, not 10 +- 1 dB"

record pileup "callers=5,bw=1000" "$KV_E2E_TMP/pileup.wav" q "$pileup_dir" 30
read -r _ _ tones <<< "$("$check" "$KV_E2E_TMP/pileup.wav" | tr '=' ' ' | awk '{print $2, $4, $6}')"
[ "$tones" -ge 3 ] || kv_fail "callers=5: at most $tones tones heard at once in the pile-up"

echo "band_test: ok"
