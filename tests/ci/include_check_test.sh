# The include check against a small tree of its own: the rooms' order read
# from its HACKING.md, an include down a layer passes, one from platform/ up
# to shell/ fails naming the line, as do a non-test file that includes
# testing/ and a room the order does not name.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kv-includes.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/.ci" "$tmp/src/platform" "$tmp/src/core" "$tmp/src/shell" "$tmp/src/testing"
cp "$KV_SOURCE_DIR/.ci/check-includes" "$tmp/.ci/"
cat > "$tmp/HACKING.md" << 'DOC'
```layers
shell testing
core
platform
```
DOC
echo '#include "platform/ticks.h"' > "$tmp/src/core/session.h"
echo '#include "core/session.h"' > "$tmp/src/shell/main_menu.cc"
echo '#include "testing/fake_platform.h"' > "$tmp/src/core/session_test.cc"
echo '#include <string>' > "$tmp/src/platform/ticks.h"
out=$("$tmp/.ci/check-includes" 2>&1) || fail "a tree that keeps its layers fails: $out"

check_fails() {
  local what=$1 want=$2
  out=$("$tmp/.ci/check-includes" 2>&1) && fail "$what passes"
  grep -qF -- "$want" <<< "$out" || fail "$what: '$want' not in: $out"
}
printf '#include <string>\n#include "shell/main_menu.h"\n' > "$tmp/src/platform/ticks.h"
check_fails "platform including shell" "src/platform/ticks.h:2: platform includes shell"
echo '#include <string>' > "$tmp/src/platform/ticks.h"

echo '#include "core/session.h"' > "$tmp/src/core/menu.cc"
echo '#include "shell/main_menu.h"' >> "$tmp/src/core/menu.cc"
check_fails "core including shell" "src/core/menu.cc:2: core includes shell"
rm "$tmp/src/core/menu.cc"

echo '#include "testing/fake_platform.h"' > "$tmp/src/core/session.cc"
check_fails "a non-test file including testing" "src/core/session.cc:1: core includes testing"
rm "$tmp/src/core/session.cc"

mkdir "$tmp/src/paddle"
check_fails "a room missing from the order" "src/paddle: a room missing from the layers"
echo "include check: ok"
