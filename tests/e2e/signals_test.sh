# Stop signals in every program and screen: SIGINT (Ctrl+C), SIGTERM and
# SIGHUP end the program with the signal's status and leave the terminal in
# its normal modes with the program's screen gone; a WAV recording cut by a
# signal is a whole WAV file; kv39 killed while kv37 waits for it brings kv37
# back with its menu redrawn. Ctrl+Z stops every program with the terminal
# put back, and fg brings its screen back.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

NAME=$(printf 'Q0XYZ\377\377\377.005')
for p in kv37 kv39 kv37hlp; do [ -x "$KV_BIN_DIR/$p" ] || kv_fail "no $p in $KV_BIN_DIR"; done

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"
cp "$KV_SOURCE_DIR/data/KV37.HLP" "$run_dir/KV37.HLP"

KV37_MENU="<S> SALIR DEL SUBPROGRAMA Y TERMINA"
KV39_MENU="<S> SALIR AL MENU PRINCIPAL DE KV37"

# Each screen: how to reach it from its program's start, and a text only
# that screen shows (or, with "!", a text that must be gone).
enter_screen() {
  local s=$1 screen=$2
  case $screen in
    kv37-menu) kv_wait_for "$s" "$KV37_MENU" ;;
    kv37-series)
      kv_wait_for "$s" "$KV37_MENU"
      kv_type "$s" a
      kv_wait_gone "$s" "$KV37_MENU"
      ;;
    kv37-config)
      kv_wait_for "$s" "$KV37_MENU"
      kv_type "$s" c
      kv_wait_for "$s" "CONFIGURACION GENERAL DE PARAMETROS"
      ;;
    kv37-qso)
      kv_wait_for "$s" "$KV37_MENU"
      kv_type "$s" q
      kv_wait_gone "$s" "$KV37_MENU"
      ;;
    kv39-menu) kv_wait_for "$s" "$KV39_MENU" ;;
    kv39-sending)
      kv_wait_for "$s" "$KV39_MENU"
      kv_type "$s" e
      kv_wait_for "$s" "Velocidad>"
      kv_type "$s" cq
      ;;
    kv39-memories)
      kv_wait_for "$s" "$KV39_MENU"
      kv_type "$s" m
      kv_wait_for "$s" "CONTENIDO ACTUAL DE LAS MEMORIAS"
      ;;
    kv39-text)
      kv_wait_for "$s" "$KV39_MENU"
      kv_type "$s" t
      kv_wait_for "$s" "Digite NOMBRE del texto"
      ;;
    kv37hlp) kv_wait_for "$s" "AYUDA PARA EL OPERADOR" ;;
  esac
}

program_of() {
  case $1 in
    kv37*hlp) echo kv37hlp ;;
    kv37-*) echo kv37 ;;
    kv39-*) echo kv39 ;;
  esac
}

# A text of each program's screen that must be gone from the pane.
screen_text_of() {
  case $1 in
    kv37hlp) echo "AYUDA PARA EL OPERADOR" ;;
    kv37-menu | kv37-series | kv37-qso) echo "SUBPROGRAMA" ;;
    kv37-config) echo "CONFIGURACION GENERAL" ;;
    kv39-*) echo "TRX" ;;
  esac
}

send_signal() {
  local s=$1 sig=$2
  if [ "$sig" = INT ]; then
    kv_send "$s" C-c
  else
    local pid
    pid=$(kv_program_pid "$s")
    [ -n "$pid" ] || kv_fail "no program pid in $s"
    kill -s "$sig" "$pid"
  fi
}

n=0
for screen in kv37-menu kv37-series kv37-config kv37-qso kv39-menu kv39-sending kv39-memories \
  kv39-text kv37hlp; do
  for sig in INT TERM HUP; do
    n=$((n + 1))
    s="s$n-$screen-$sig"
    kv_start "$s" 100 62 "$run_dir" env KV_SOUND=none "$KV_BIN_DIR/$(program_of "$screen")"
    enter_screen "$s" "$screen"
    send_signal "$s" "$sig"
    status=$(kv_wait_exit "$s")
    want=$((128 + $(kill -l "$sig")))
    [ "$status" = "$want" ] || kv_fail "$s: status $status, not $want"
    kv_check_clean "$s"
    kv_capture "$s" | grep -qF "$(screen_text_of "$screen")" &&
      kv_fail "$s: the program's screen is still on the terminal"
  done
done

# A WAV recording cut by each signal in the middle of a drill is whole: the
# RIFF and data sizes match the file's size.
check_wav() {
  local file=$1 size riff data
  [ -s "$file" ] || kv_fail "no recording in $file"
  size=$(stat -c %s "$file")
  [ "$(head -c 4 "$file")" = RIFF ] || kv_fail "$file does not start with RIFF"
  riff=$(od -An -tu4 -j4 -N4 "$file" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "$file" | tr -d ' ')
  [ "$((riff + 8))" = "$size" ] || kv_fail "$file: RIFF size $riff for a file of $size bytes"
  [ "$((data + 44))" = "$size" ] || kv_fail "$file: data size $data for a file of $size bytes"
  [ "$data" -gt 0 ] || kv_fail "$file: nothing recorded"
}
# The signal comes once the header counts some sound, however slow the
# machine: before that there is nothing to cut.
wait_recorded() {
  local file=$1 tries=400
  while [ "$tries" -gt 0 ]; do
    if [ "$(stat -c %s "$file" 2> /dev/null || echo 0)" -gt 44 ] &&
      [ "$(od -An -tu4 -j40 -N4 "$file" | tr -d ' ')" -gt 0 ]; then
      return 0
    fi
    sleep 0.05
    tries=$((tries - 1))
  done
  kv_fail "$file: nothing recorded within 20 s"
}
for sig in INT TERM HUP; do
  s=wav-$sig
  wav="$KV_E2E_TMP/$s.wav"
  kv_start "$s" 100 62 "$run_dir" env KV_SOUND="wav:$wav" "$KV_BIN_DIR/kv37"
  enter_screen "$s" kv37-series
  wait_recorded "$wav"
  send_signal "$s" "$sig"
  kv_wait_exit "$s" > /dev/null
  kv_check_clean "$s"
  check_wav "$wav"
done

# kv39 killed outright while kv37 waits for it: kv37 takes the terminal
# back, tells that kv39 ended badly, and redraws its menu after a key.
s=child-killed
kv_start "$s" 100 62 "$run_dir" env KV_SOUND=none "$KV_BIN_DIR/kv37"
kv_wait_for "$s" "$KV37_MENU"
kv_type "$s" e
kv_wait_for "$s" "$KV39_MENU"
child=$(pgrep -P "$(kv_program_pid "$s")" -x kv39)
[ -n "$child" ] || kv_fail "$s: no kv39 under kv37"
kill -KILL "$child"
kv_wait_for "$s" "KV39 TERMINO CON ERROR"
kv_type "$s" x
kv_wait_for "$s" "$KV37_MENU"
kv_wait_gone "$s" "KV39 TERMINO CON ERROR"
kv_type "$s" s
status=$(kv_wait_exit "$s")
[ "$status" = 0 ] || kv_fail "$s: kv37 ended with status $status after S"
kv_check_clean "$s"

# Ctrl+Z under a shell with job control, as an interactive one is: the
# terminal is back in its normal modes while the program is stopped, and on
# fg its screen is drawn again and it goes on; also kv39 run from kv37.
JOBS="$KV_SOURCE_DIR/tests/keying/job_shell.sh"
suspend_and_back() {
  local s=$1 go=$2 screen_text=$3 n=$4
  kv_send "$s" C-z
  kv_wait_for "$s" "KV_STOPPED $n" 5
  for mode in echo icanon; do
    grep -Eq "(^|[ ;])$mode([ ;]|$)" "$go.stty" || kv_fail "$s: stopped without '$mode'"
  done
  [ "$(kv_tmux display-message -p -t "$s" '#{alternate_on}')" = 0 ] ||
    kv_fail "$s: stopped with the program's screen on"
  touch "$go"
  kv_wait_gone "$s" "KV_STOPPED $n" 5
  kv_wait_for "$s" "$screen_text"
}
for case in kv37 kv39-under-kv37 kv37hlp; do
  s=tstp-$case
  go="$KV_E2E_TMP/$s.go"
  prog=${case##*-}
  kv_start "$s" 100 62 "$run_dir" env KV_SOUND=none "$JOBS" "$go" "$KV_BIN_DIR/$prog"
  case $case in
    kv37)
      kv_wait_for "$s" "$KV37_MENU"
      suspend_and_back "$s" "$go" "$KV37_MENU" 1
      kv_type "$s" s
      ;;
    kv39-under-kv37)
      kv_wait_for "$s" "$KV37_MENU"
      kv_type "$s" e
      kv_wait_for "$s" "$KV39_MENU"
      suspend_and_back "$s" "$go" "$KV39_MENU" 1
      kv_type "$s" s
      kv_wait_for "$s" "$KV37_MENU"
      kv_type "$s" s
      ;;
    kv37hlp)
      kv_wait_for "$s" "AYUDA PARA EL OPERADOR"
      suspend_and_back "$s" "$go" "AYUDA PARA EL OPERADOR" 1
      kv_send "$s" Escape
      ;;
  esac
  status=$(kv_wait_exit "$s")
  [ "$status" = 0 ] || kv_fail "$s: status $status after Ctrl+Z and fg"
  kv_check_clean "$s"
done

echo "signals_test: ok"
