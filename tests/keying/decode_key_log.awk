# Decodes a modem-shim log back to text: DTR closed periods are elements
# (shorter than two dots: a dot), open periods are gaps (two to five dots:
# between characters, longer: between words). With check=1 it also reports
# every element and inner gap more than tol_ns off its length.
#   awk -v dot_ns=N -v dash_ns=N [-v check=1 -v tol_ns=N] -f decode_key_log.awk LOG
BEGIN {
  split("A .- B -... C -.-. D -.. E . F ..-. G --. H .... I .. J .--- K -.- L .-.. M -- " \
        "N -. O --- P .--. Q --.- R .-. S ... T - U ..- V ...- W .-- X -..- Y -.-- Z --.. " \
        "0 ----- 1 .---- 2 ..--- 3 ...-- 4 ....- 5 ..... 6 -.... 7 --... 8 ---.. 9 ----. " \
        "? ..--.. / -..-. = -...- . .-.-.- , --..-- <AR> .-.-. <SK> ...-.- <KN> -.--.", t, " ")
  for (i = 1; i in t; i += 2) code[t[i + 1]] = t[i]
  closed = 0; sym = ""; out = ""; bad = 0
}
function flush_char() {
  if (sym != "") out = out ((sym in code) ? code[sym] : "#")
  sym = ""
}
$2 ~ /^DTR=/ {
  ns = $1; d = substr($2, 5) + 0
  if (d == closed) next
  if (d == 1) {
    if (have_open) {
      gap = ns - opened
      if (gap >= 5 * dot_ns) { flush_char(); out = out " " }
      else if (gap >= 2 * dot_ns) flush_char()
      else if (check && (gap < dot_ns - tol_ns || gap > dot_ns + tol_ns)) {
        printf "gap of %d ns\n", gap > "/dev/stderr"; bad = 1
      }
    }
    start = ns
  } else {
    len = ns - start
    is_dot = len < 2 * dot_ns
    sym = sym (is_dot ? "." : "-")
    want = is_dot ? dot_ns : dash_ns
    if (check && (len < want - tol_ns || len > want + tol_ns)) {
      printf "element of %d ns\n", len > "/dev/stderr"; bad = 1
    }
    opened = ns; have_open = 1
  }
  closed = d
}
END { flush_char(); print out; exit bad }
