# The manual pages render without a warning from groff, mandoc or man.
set -u
status=0
for page in "$KV_SOURCE_DIR"/man/*.1; do
  for check in "groff -ww -z -man" "mandoc -T lint"; do
    out=$($check "$page" 2>&1)
    if [ $? != 0 ] || [ -n "$out" ]; then
      echo "FAIL: $check $(basename "$page"):" >&2
      echo "$out" >&2
      status=1
    fi
  done
  if command -v man > /dev/null; then
    out=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null)
    [ -z "$out" ] || { echo "FAIL: man --warnings $(basename "$page"): $out" >&2; status=1; }
  fi
done
[ "$status" = 0 ] && echo "manual pages: ok"
exit "$status"
