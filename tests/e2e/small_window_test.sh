# A window smaller than the screen: the hint to enlarge it hides neither the
# status row nor where the drill writes, and it goes once the window is
# large enough again.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

NAME=$(printf 'Q0XYZ\377\377\377.005')
[ -x "$KV_BIN_DIR/kv37" ] || kv_fail "no kv37 in $KV_BIN_DIR"
run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"

HINT="La ventana es menor"
s=small
kv_start "$s" 80 25 "$run_dir" env KV_SOUND=none "$KV_BIN_DIR/kv37"
kv_wait_for "$s" "$HINT"
kv_capture "$s" | sed -n 25p | grep -qF "$HINT" && kv_fail "$s: the hint covers the menu's last row"
kv_type "$s" d # while the hint is up
kv_wait_for "$s" "<ESCAPE> TERMINA"
kv_capture "$s" | grep -qF "$HINT" || kv_fail "$s: the hint went before its time"
kv_capture "$s" | sed -n 25p | grep -qF "<ESCAPE> TERMINA" || kv_fail "$s: the status row is not on row 25"

# Smaller, then large enough again before the hint's time is up.
kv_type "$s" $'\e'
kv_wait_for "$s" "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_tmux resize-window -t "$s" -x 60 -y 20
sleep 0.5
kv_tmux resize-window -t "$s" -x 100 -y 35
sleep 0.5
kv_wait_gone "$s" "$HINT"
kv_type "$s" d
sleep 1
kv_capture "$s" | grep -qF "$HINT" && kv_fail "$s: the hint came back in a large window"
kv_type "$s" $'\e'
kv_wait_for "$s" "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_type "$s" s
kv_wait_exit "$s" > /dev/null
kv_check_clean "$s"
echo "small window: ok"
