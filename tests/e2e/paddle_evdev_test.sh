# kv39 keyed from a paddle on a Linux input device (a USB key adapter that
# sends the two Ctrl keys). These machines have no /dev/input and no
# /dev/uinput, so a preloaded shim stands for the device: opening its path
# gives a socket that carries input events from a script, and it answers
# libevdev's ioctls for a small keyboard. The key line is a pseudo-terminal
# through the modem shim. Iambic A's squeezes are keyed (B would send other
# letters); the screen, the key line's log and the sidetone's recording are
# read back; the device is grabbed only while sending.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV39="$KV_BIN_DIR/kv39"
MODEM_SHIM="$KV_TEST_BIN_DIR/libkv_modem_shim.so"
EVDEV_SHIM="$KV_TEST_BIN_DIR/libkv_evdev_shim.so"
WAVCHECK="$KV_TEST_BIN_DIR/kv_paddle_wav_check"
NAME=$(printf 'Q0XYZ\377\377\377.005')
for f in "$KV39" "$MODEM_SHIM" "$EVDEV_SHIM" "$WAVCHECK"; do [ -e "$f" ] || kv_fail "missing $f"; done

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
kv_settings_30wpm "$run_dir/$NAME"
dot_ns=$((22 * 2048 * 1000000000 / 1193182))
dash_ns=$((3 * dot_ns))

kv_open_pty key_pts

device=/dev/input/by-id/usb-kv-test-paddle-event-kbd
script="$KV_E2E_TMP/events.in"
mkfifo "$script"
log="$KV_E2E_TMP/lines.log"
wav="$KV_E2E_TMP/sidetone.wav"
: > "$log"
kv_start tx 100 62 "$run_dir" env KV_SOUND="wav:$wav" "KV_KEY=serial:$key_pts" \
  "KV_PADDLE=evdev:$device,mode=iambic-a" LD_PRELOAD="$MODEM_SHIM $EVDEV_SHIM" "$KV_E2E_PRELOAD_ASAN" \
  KV_MODEM_LOG="$log" KV_MODEM_TTY="$key_pts" KV_EVDEV_PATH="$device" KV_EVDEV_IN="$script" \
  "$KV39"
exec 9> "$script"
kv_wait_for tx "VELOCIDAD ACTUAL de TRABAJO> 30 WPM"
grep -q "GRAB=1" "$log" && kv_fail "the device was grabbed outside keyboard sending"
kv_type tx e
kv_wait_for tx "Velocidad> 30 WPM"
for _ in $(seq 50); do grep -q "GRAB=1" "$log" && break; sleep 0.02; done
grep -q "GRAB=1" "$log" || kv_fail "the device was not grabbed while sending"

# Milliseconds after the previous line (a dot is 37.8 ms):
# A: dit, dah squeezed in, both released during the dah: iambic A stops
#    there (B would add a dit: R).
# N: dah, dit squeezed in, both released during the dit (B: K).
cat >&9 << 'SCRIPT'
0 KEY_LEFTCTRL=1
10 KEY_RIGHTCTRL=1
122 KEY_LEFTCTRL=0 KEY_RIGHTCTRL=0
200 KEY_RIGHTCTRL=1
10 KEY_LEFTCTRL=1
160 KEY_LEFTCTRL=0 KEY_RIGHTCTRL=0
SCRIPT
kv_wait_row tx 19 "AN"
sleep 0.5
kv_keyed "$log" "$dot_ns" "$dash_ns"
text=$KV_KEYED
echo "keyed: $text"
[ "$text" = "AN" ] || kv_fail "the key line keyed \"$text\""

kv_send tx Escape
kv_wait_for tx "<S> SALIR AL MENU PRINCIPAL DE KV37"
for _ in $(seq 50); do grep -q "GRAB=0" "$log" && break; sleep 0.02; done
grep -q "GRAB=0" "$log" || kv_fail "the device stayed grabbed after Escape"
kv_type tx s
[ "$(kv_wait_exit tx)" = 0 ] || kv_fail "kv39 did not end cleanly"

heard=$("$WAVCHECK" "$wav" "$dot_ns") || kv_fail "sidetone: $heard"
echo "sidetone: $heard"
[ "$heard" = ".- -." ] || kv_fail "the sidetone sounded \"$heard\""

echo "paddle_evdev: ok"
