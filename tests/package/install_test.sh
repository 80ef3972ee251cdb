# `cmake --install` into a fresh prefix: the programs, the delivered files,
# the compressed manual pages and the documents (the README and the pages of
# docs/) where they belong; the installed kv37 --init finds the delivered
# settings file beside its bin/.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kv-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
cmake --install "$KV_BUILD_DIR" --prefix "$prefix" > "$tmp/log" 2>&1 || fail "cmake --install: $(cat "$tmp/log")"

expected="bin/kv37
bin/kv37hlp
bin/kv39
share/doc/kv37/README.md
share/doc/kv37/changelog.gz
share/doc/kv37/copyright
share/kv37/KV37.HLP
share/kv37/settings.005
share/man/man1/kv37.1.gz
share/man/man1/kv37hlp.1.gz
share/man/man1/kv39.1.gz"
# Every page of docs/, beside the README that points to them.
expected=$( (echo "$expected"; cd "$KV_SOURCE_DIR" && ls docs/*.md | sed 's|^|share/doc/kv37/|') | LC_ALL=C sort)
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$got"))"

for page in kv37 kv39 kv37hlp; do
  zcat "$prefix/share/man/man1/$page.1.gz" | cmp -s - "$KV_SOURCE_DIR/man/$page.1" ||
    fail "$page.1.gz is not the manual page"
done
grep -q "^License: Expat" "$prefix/share/doc/kv37/copyright" || fail "the copyright file names no licence"

here="$tmp/here"
mkdir -p "$here"
(cd "$here" && "$prefix/bin/kv37" --init > /dev/null) || fail "the installed kv37 --init failed"
cmp -s "$here/$(printf 'Q0XYZ\377\377\377.005')" "$KV_SOURCE_DIR/data/settings.005" ||
  fail "the installed kv37 --init did not copy the delivered settings file"
echo "install: ok"
