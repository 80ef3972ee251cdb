# The Debian package on this machine: built with CPack, checked by lintian,
# installed with apt-get, used (kv37 --version, kv37 --init in an empty
# folder, the menu test and options E and H against the installed programs),
# then purged, leaving nothing behind. The package is always removed, also
# when a check fails; a package installed by someone else is left alone.
# Status 77 (skipped) without root or passwordless sudo, and unless
# KV_INSTALL_ON_MACHINE=1 says the machine may change (make test-package).
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"

if [ "${KV_INSTALL_ON_MACHINE:-}" != 1 ]; then
  echo "SKIP: installs the package on this machine; make test-package runs it"
  exit 77
fi

if [ "$(id -u)" = 0 ]; then
  SUDO=""
elif sudo -n true 2> /dev/null; then
  SUDO="sudo -n"
else
  echo "SKIP: installing a package needs root or passwordless sudo"
  exit 77
fi

# One package test at a time on the machine; a marker tells a package left
# by a run that was killed from one that someone installed.
lock="${TMPDIR:-/tmp}/kv37-package-test.lock"
marker="${TMPDIR:-/tmp}/kv37-package-test.installed"
exec 9> "$lock"
flock -w 600 9 || kv_fail "another package test holds $lock"

installed() { dpkg-query -W -f='${Status}' kv37 2> /dev/null | grep -q "ok installed"; }
purge() {
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -q -o DPkg::Lock::Timeout=300 kv37 \
    > "$KV_E2E_TMP/purge.log" 2>&1
}
if installed; then
  if [ -e "$marker" ]; then
    purge || kv_fail "cannot remove the package a killed test left: $(cat "$KV_E2E_TMP/purge.log")"
  else
    echo "SKIP: a kv37 package is installed on this machine; the test does not replace it"
    exit 77
  fi
fi
rm -f "$marker"

cleanup() {
  if [ -e "$marker" ]; then
    installed && purge
    rm -f "$marker"
  fi
  kv_cleanup
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Build the package from the build tree, into a folder of its own.
out="$KV_E2E_TMP/deb"
mkdir -p "$out"
cpack -G DEB -B "$out" --config "$KV_BUILD_DIR/CPackConfig.cmake" > "$KV_E2E_TMP/cpack.log" 2>&1 ||
  kv_fail "cpack: $(cat "$KV_E2E_TMP/cpack.log")"
deb=$(ls "$out"/kv37_*.deb 2> /dev/null | head -n 1)
[ -n "$deb" ] || kv_fail "cpack made no kv37_*.deb: $(ls "$out")"

dpkg-deb -f "$deb" Depends | grep -q "libportaudio2" || kv_fail "no dependencies from the shared libraries"
if command -v lintian > /dev/null; then
  lintian --fail-on error,warning "$deb" > "$KV_E2E_TMP/lintian.log" 2>&1 ||
    kv_fail "lintian: $(grep -v 'root privileges' "$KV_E2E_TMP/lintian.log")"
else
  kv_fail "lintian is missing (.ci/deps installs it)"
fi
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')

touch "$marker"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends \
  -o DPkg::Lock::Timeout=300 "$deb" > "$KV_E2E_TMP/install.log" 2>&1 ||
  kv_fail "apt-get install: $(cat "$KV_E2E_TMP/install.log")"
installed || kv_fail "the package is not installed after apt-get install"

version=$(dpkg-deb -f "$deb" Version)
[ "$(/usr/bin/kv37 --version)" = "kv37 $version" ] || kv_fail "kv37 --version: $(/usr/bin/kv37 --version)"

# First start in an empty folder.
home="$KV_E2E_TMP/home"
mkdir -p "$home"
(cd "$home" && /usr/bin/kv37 --init > /dev/null) || kv_fail "kv37 --init in an empty folder failed"
cmp -s "$home/$(printf 'Q0XYZ\377\377\377.005')" /usr/share/kv37/settings.005 ||
  kv_fail "kv37 --init did not copy /usr/share/kv37/settings.005"
# Minimal images tell dpkg to leave manual pages out.
if ! grep -rqs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d; then
  for page in kv37 kv39 kv37hlp; do
    man -w "$page" 2> /dev/null | grep -q "^/usr/share/man/man1/$page.1.gz$" ||
      kv_fail "man does not find $page(1)"
  done
fi

KV_BIN_DIR=/usr/bin bash "$KV_SOURCE_DIR/tests/e2e/kv37_menu_test.sh" > "$KV_E2E_TMP/menu.log" 2>&1 ||
  kv_fail "the menu test against /usr/bin: $(cat "$KV_E2E_TMP/menu.log")"

# The installed kv37 starts the installed kv39 and kv37hlp, and the help is
# the installed one: the folder holds only the settings file.
kv_start menu 100 62 "$home" env KV_SOUND=none /usr/bin/kv37
kv_wait_for menu "<H> HELP - (COMENTARIOS SOBRE KV37)"
kv_type menu h
kv_wait_for menu "AYUDA PARA EL OPERADOR"
kv_send menu Escape
kv_wait_for menu "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_type menu e
kv_wait_for menu "MODULO DE TRANSMISION DE CW CON PC Y TRX"
kv_type menu s
kv_wait_for menu "<S> SALIR DEL SUBPROGRAMA Y TERMINA"
kv_type menu s
status=$(kv_wait_exit menu)
[ "$status" = 0 ] || kv_fail "the installed kv37 ended with status $status"
kv_check_clean menu

purge || kv_fail "apt-get purge: $(cat "$KV_E2E_TMP/purge.log")"
rm -f "$marker"
installed && kv_fail "the package is still installed after the purge"
for f in $files; do
  case $f in */) continue ;; esac
  [ -e "$f" ] && kv_fail "$f is left after the purge"
done
for d in /usr/share/kv37 /usr/share/doc/kv37; do
  [ -e "$d" ] && kv_fail "$d is left after the purge"
done

echo "Debian package: ok ($(basename "$deb"))"
