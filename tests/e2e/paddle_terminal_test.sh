# kv39 keyed from the terminal's own keys (left Ctrl dit, right Ctrl dah).
# tmux does not report key releases, so a small terminal of our own
# (kv_kitty_terminal) sits in the tmux pane between tmux and kv39 and
# speaks the progressive keyboard protocol, as kitty, foot, WezTerm and
# Ghostty do: it answers kv39's questions, sends typed keys as protocol keys
# while kv39 has asked for them, and plays a script of Ctrl presses and
# releases. Iambic B's squeezes are keyed; the screen, the key line's log
# (a pseudo-terminal through the modem shim) and the sidetone's recording
# are read back; the protocol's mode is pushed in keyboard sending and popped
# when it ends. A terminal that does not speak the protocol gets one notice
# and the keyboard goes on alone.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV39="$KV_BIN_DIR/kv39"
SHIM="$KV_TEST_BIN_DIR/libkv_modem_shim.so"
TERMINAL="$KV_TEST_BIN_DIR/kv_kitty_terminal"
WAVCHECK="$KV_TEST_BIN_DIR/kv_paddle_wav_check"
NAME=$(printf 'Q0XYZ\377\377\377.005')
for f in "$KV39" "$SHIM" "$TERMINAL" "$WAVCHECK"; do [ -e "$f" ] || kv_fail "missing $f"; done

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
kv_settings_30wpm "$run_dir/$NAME"
dot_ns=$((22 * 2048 * 1000000000 / 1193182))
dash_ns=$((3 * dot_ns))

kv_open_pty key_pts

script="$KV_E2E_TMP/keys.in"
mkfifo "$script"
log="$KV_E2E_TMP/lines.log"
term_log="$KV_E2E_TMP/terminal.log"
wav="$KV_E2E_TMP/sidetone.wav"
: > "$log"
: > "$term_log"
kv_start tx 100 62 "$run_dir" env KV_SOUND="wav:$wav" "KV_KEY=serial:$key_pts" KV_PADDLE=terminal \
  LD_PRELOAD="$SHIM" "$KV_E2E_PRELOAD_ASAN" \
  KV_MODEM_LOG="$log" KV_MODEM_TTY="$key_pts" "$TERMINAL" "$script" "$term_log" "$KV39"
exec 9> "$script"
kv_wait_for tx "VELOCIDAD ACTUAL de TRABAJO> 30 WPM"
[ -s "$term_log" ] && kv_fail "the protocol was asked for outside keyboard sending"
kv_type tx e
kv_wait_for tx "Velocidad> 30 WPM"
for _ in $(seq 50); do grep -q PUSH "$term_log" && break; sleep 0.02; done
grep -q PUSH "$term_log" || kv_fail "keyboard sending did not ask for the protocol"

# Milliseconds after the previous line; 57442 left Ctrl (dit), 57448 right
# Ctrl (dah). R: dit, dah squeezed in, both released during the dah (B adds
# the dit). K: dah, dit squeezed in, both released during the dit (B adds
# the dah).
cat >&9 << 'SCRIPT'
0 57442=1
10 57448=1
122 57442=0 57448=0
300 57448=1
10 57442=1
160 57442=0 57448=0
SCRIPT
kv_wait_row tx 19 "RK"
sleep 0.6     # a word gap ends the keyed word
kv_type tx e  # typed keys go on working, as protocol keys
kv_wait_row tx 19 "RK E"
sleep 0.5
kv_keyed "$log" "$dot_ns" "$dash_ns"
text=$KV_KEYED
echo "keyed: $text"
[ "$text" = "RK E" ] || kv_fail "the key line keyed \"$text\""

kv_send tx Escape
kv_wait_for tx "<S> SALIR AL MENU PRINCIPAL DE KV37"
[ "$(tail -n 1 "$term_log")" = POP ] || kv_fail "the protocol's mode was not popped: $(cat "$term_log")"
kv_type tx s
[ "$(kv_wait_exit tx)" = 0 ] || kv_fail "kv39 did not end cleanly"
[ "$(grep -c PUSH "$term_log")" = "$(grep -c POP "$term_log")" ] || kv_fail "pushes and pops: $(cat "$term_log")"

heard=$("$WAVCHECK" "$wav" "$dot_ns") || kv_fail "sidetone: $heard"
echo "sidetone: $heard"
case "$heard" in
  ".-. -.-"*) ;;
  *) kv_fail "the sidetone sounded \"$heard\"" ;;
esac

# --- A terminal that does not report releases: one notice, the keyboard goes on.
exec 9>&-
rm -f "$script"
mkfifo "$script"
: > "$term_log"
kv_start plain 100 62 "$run_dir" env KV_SOUND=none KV_PADDLE=terminal \
  "$TERMINAL" --no-protocol "$script" "$term_log" "$KV39"
exec 9> "$script"
kv_wait_for plain "VELOCIDAD ACTUAL de TRABAJO> 30 WPM"
kv_type plain e
kv_wait_for plain "Velocidad> 30 WPM"
kv_type plain k
kv_wait_row plain 19 "K"
kv_wait_for plain "no informa de cu" 5
kv_send plain Escape
kv_wait_for plain "<S> SALIR AL MENU PRINCIPAL DE KV37"
kv_type plain s
[ "$(kv_wait_exit plain)" = 0 ] || kv_fail "kv39 did not end cleanly"

echo "paddle_terminal: ok"
