# Notices about values that cannot be used, in a real terminal: a 100 kB
# KV_SOUND, KV_KEY or KV_COPY is quoted a line at most, 50 000 bad KV_BAND
# items give one notice that names the first of them and how many there
# are, and a KV_BAND_SEED that is not a number is told. Each program still
# shows its menu and ends on S. The help pager, which makes no sound, opens
# no sound output and so tells nothing of one.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

NAME=$(printf 'Q0XYZ\377\377\377.005')
for p in kv37 kv39; do [ -x "$KV_BIN_DIR/$p" ] || kv_fail "no $p in $KV_BIN_DIR"; done
run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"

KV37_MENU="<S> SALIR DEL SUBPROGRAMA Y TERMINA"
KV39_MENU="<S> SALIR AL MENU PRINCIPAL DE KV37"
huge=$(head -c 100000 /dev/zero | tr '\0' x)

# Values too long for tmux's command line go through a file.
values="$KV_E2E_TMP/values"
mkdir -p "$values"
printf '%s' "$huge" > "$values/x"
printf 'serial:/dev/null,ptt_lead_ms=%s' "$huge" > "$values/key"
# (A variable holds at most 128 kB: items of one letter.)
{ printf 'snr=x,'; yes b | head -n 49999 | paste -sd,; printf ',qrm'; } | tr -d '\n' > "$values/band"

# run NAME PROGRAM VAR=FILE... : the program with each VAR set to FILE's text.
run() {
  local s=$1 program=$2
  shift 2
  local sets=""
  for a in "$@"; do sets+="export ${a%%=*}=\"\$(cat '${a#*=}')\"; "; done
  kv_start "$s" 100 40 "$run_dir" bash -c "$sets exec '$KV_BIN_DIR/$program'"
}

# At most a row or two of the value is on the screen, with "..." where it is cut.
check_short() {
  local s=$1 menu=$2 start=$3
  kv_wait_for "$s" "$start"
  kv_wait_for "$s" "$menu"
  local rows
  rows=$(kv_capture "$s" | grep -c "xxxxxxxxxx")
  [ "$rows" -le 2 ] || kv_fail "$s: the value takes $rows rows"
  kv_capture "$s" | grep -qF "xxx..." || kv_fail "$s: the value is not cut"
}

leave() {
  local s=$1
  kv_type "$s" s
  [ "$(kv_wait_exit "$s")" = 0 ] || kv_fail "$s: did not end cleanly"
  kv_check_clean "$s"
}

# Looking for the device by name loads the sound libraries' plugins, whose
# own allocations a sanitizer build would report as leaks at exit.
kv_start sound 100 40 "$run_dir" env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  bash -c "export KV_SOUND=\"\$(cat '$values/x')\"; exec '$KV_BIN_DIR/kv37'"
check_short sound "$KV37_MENU" "ningún dispositivo de sonido se llama"
leave sound

run copy kv37 KV_COPY="$values/x"
check_short copy "$KV37_MENU" "KV_COPY=xxx"
leave copy

run key kv39 KV_KEY="$values/key"
check_short key "$KV39_MENU" "la opción ptt_lead_ms va de"
kv_capture key | grep -qF "desconocida" && kv_fail "key: an out-of-range value called an unknown option"
leave key

run band kv37 KV_BAND="$values/band"
kv_wait_for band "$KV37_MENU"
kv_wait_for band '"snr=x", "b", "b"'
kv_wait_for band "(50000"
kv_wait_for band "en total)"
leave band

printf 'zwölf' > "$values/seed"
printf 'qrm' > "$values/qrm"
run seed kv37 KV_BAND="$values/qrm" KV_BAND_SEED="$values/seed"
kv_wait_for seed "$KV37_MENU"
kv_wait_for seed 'KV_BAND_SEED: "zwölf" no es un número'
leave seed

# The help pager makes no sound: a sound device that does not answer is no
# business of it.
cp "$KV_SOURCE_DIR/data/KV37.HLP" "$run_dir/KV37.HLP"
kv_start help 100 40 "$run_dir" env KV_SOUND=no-such-sound-device "$KV_BIN_DIR/kv37hlp"
kv_wait_for help "AYUDA PARA EL OPERADOR"
sleep 1
kv_capture help | grep -qF "sonido" && kv_fail "help: a sound notice in the pager"
kv_send help Escape
[ "$(kv_wait_exit help)" = 0 ] || kv_fail "help: did not end cleanly"
kv_check_clean help

echo "keying_notices: ok"
