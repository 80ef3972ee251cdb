# Each manual page names what its program reads and writes today: every
# option and variable its --help lists, the values of those variables, the
# files. The pages are rendered as a reader sees them (no hyphenation).
source "$KV_SOURCE_DIR/tests/e2e/lib.sh"
command -v groff > /dev/null || exit 77

page_text() {
  groff -man -Tutf8 -rLL=300n -rHY=0 -P-cbou "$KV_SOURCE_DIR/man/$1.1" 2> /dev/null
}

# check PROGRAM TEXT...: each TEXT is in PROGRAM's page.
check() {
  local p=$1 text
  shift
  text=$(page_text "$p")
  for t in "$@"; do
    echo "$text" | grep -qF -- "$t" || kv_fail "$p(1) does not mention: $t"
  done
}

for p in kv37 kv39 kv37hlp; do
  help=$("$KV_BIN_DIR/$p" --help)
  options=$(echo "$help" | sed -n '/^Opciones:$/,/^$/p' | grep -oE '^  -[-a-z]+(, -[a-z])?' |
    tr ',' '\n' | tr -d ' ')
  variables=$(echo "$help" | sed -n '/^Variables de entorno:$/,$p' | grep -oE '^  KV_[A-Z_]+')
  [ -n "$options" ] && [ -n "$variables" ] || kv_fail "$p --help lists no options or variables"
  # shellcheck disable=SC2086
  check "$p" $options $variables
done

check kv37 "kv37 --progreso" KV_BAND_SEED XDG_DATA_HOME HOME copia.csv \
  "kv37/copia.csv" ".local/share/kv37/copia.csv" repaso \
  snr= bw= qrn qsb flutter qrm callers= \
  "KV37.HLP" "settings.005"
check kv39 "serial:" "rigctld:" "hamlib:" "key=" "ptt=" "ptt_lead_ms=" "ptt_tail_ms=" "baud=" \
  "AR como +" "KN como (" "SK como <" "BT como =" "KV_SOUND"
check kv37hlp "KV37.HLP" "KV_SOUND"
exit 0
