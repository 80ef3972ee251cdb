# kv39 keying through libhamlib when the rig does not answer: an Icom
# (IC-7300, model 3073) on a pseudo-terminal whose other side only reads
# and drops. The wait is told after a second, on kv39's own terminal; the
# opening is given up within a few seconds with one short reason and the
# sidetone goes on; a key typed during the wait is not lost; S ends kv39 at
# once.
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

KV39="$KV_BIN_DIR/kv39"
NAME=$(printf 'Q0XYZ\377\377\377.005')
for f in "$KV39"; do [ -e "$f" ] || kv_fail "missing $f"; done

run_dir="$KV_E2E_TMP/run"
mkdir -p "$run_dir"
cp "$KV_SOURCE_DIR/data/settings.005" "$run_dir/$NAME"

kv_open_pty pts

ms() { echo $(($(date +%s%N) / 1000000)); }

start=$(ms)
kv_start rig 100 62 "$run_dir" env KV_SOUND=none "KV_KEY=hamlib:3073:$pts,baud=19200" "$KV39"
kv_wait_for rig "esperando al equipo en $pts" 3
waited=$(($(ms) - start))
[ "$waited" -ge 900 ] || kv_fail "told of the wait after $waited ms, before a second"
kv_type rig e # typed during the wait: it opens the sending screen afterwards
kv_wait_for rig "no contesta en $pts" 6
told=$(($(ms) - start))
echo "hamlib: waiting told after $waited ms, given up after $told ms"
[ "$told" -lt 7000 ] || kv_fail "the opening was given up after $told ms"
kv_capture rig | grep -qF "rig.c" && kv_fail "Hamlib's debug trace on the screen"
kv_wait_for rig "Velocidad>" 3
kv_type rig paris
kv_wait_for rig "PARIS"
kv_send rig Escape
kv_wait_for rig "<S> SALIR AL MENU PRINCIPAL DE KV37"
t=$(ms)
kv_type rig s
[ "$(kv_wait_exit rig 5)" = 0 ] || kv_fail "kv39 did not end cleanly"
took=$(($(ms) - t))
[ "$took" -lt 3000 ] || kv_fail "S took $took ms"
kv_check_clean rig

echo "keying_hamlib: ok"
