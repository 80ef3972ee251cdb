/*
 * Turns the KV_KEY text into a KeyChoice. The prefix picks one of three parsers, which fills the
 * struct it is handed field by field and puts a Spanish reason in `error` when it gives up. A
 * parser stops at the first thing it cannot use and may leave the struct half filled, so the entry
 * point discards it on failure. Defaults come from KeyChoice itself: an option that is not written
 * keeps the value set there.
 */
#include "keying/key_choice.h"

#include "platform/notice_lines.h"
#include "platform/option_list.h"

namespace kv {

namespace {

// A whole number in lo..hi; otherwise `error` names what it is and its range.
bool number_option(std::string_view what, std::string_view text, int lo, int hi, int& out,
                   std::string& error) {
  if (whole_number(text, lo, hi, out)) return true;
  error = std::string(what) + " va de " + std::to_string(lo) + " a " + std::to_string(hi) +
          ", no \"" + notice_quote(text) + "\"";
  return false;
}

// Matches lower-case names only and leaves `out` as it was on anything else. It never yields
// kNone, so an option cannot switch a line off.
bool modem_line(std::string_view text, ModemLine& out) {
  if (text == "dtr")
    out = ModemLine::kDtr;
  else if (text == "rts")
    out = ModemLine::kRts;
  else
    return false;
  return true;
}

// "PATH,option=value,..." after "serial:".
bool parse_serial(std::string_view rest, KeyChoice& c, std::string& error) {
  const auto parts = split_list(rest, ',');
  c.path = std::string(parts[0]);
  if (c.path.empty()) {
    error = "falta el puerto serie";
    return false;
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string_view opt = parts[i];
    const ListOption option = list_option(opt);
    const std::string_view name = option.name, value = option.value;
    bool ok = false;
    if (name == "key" || name == "ptt") {
      ok = modem_line(value, name == "key" ? c.key_line : c.ptt_line);
      if (!ok)
        error =
            "la opción " + std::string(name) + " es dtr o rts, no \"" + notice_quote(value) + "\"";
    } else if (name == "ptt_lead_ms") {
      ok = number_option("la opción ptt_lead_ms", value, 0, 1000, c.ptt_lead_ms, error);
    } else if (name == "ptt_tail_ms") {
      ok = number_option("la opción ptt_tail_ms", value, 0, 10000, c.ptt_tail_ms, error);
    } else {
      error = "opción desconocida \"" + notice_quote(opt) + "\"";
    }
    if (!ok) return false;
  }
  // Checked after the loop because the options may come in either order and the key line has a
  // default: "ptt=dtr" alone clashes with the default DTR key, while "ptt=dtr,key=rts" passes.
  if (c.ptt_line == c.key_line) {
    error = "la manipulación y el PTT no pueden ir en la misma línea";
    return false;
  }
  return true;
}

bool parse_rigctld(std::string_view rest, KeyChoice& c, std::string& error) {
  // Splits at the last colon so that the host may hold colons itself: "::1:4532" gives host "::1"
  // and port 4532. A colon at position 0 means an empty host.
  const size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    error = "se espera rigctld:HOST:PUERTO";
    return false;
  }
  if (!number_option("el puerto de rigctld", rest.substr(colon + 1), 1, 65535, c.port, error))
    return false;
  c.host = std::string(rest.substr(0, colon));
  return true;
}

bool parse_hamlib(std::string_view rest, KeyChoice& c, std::string& error) {
  // The first colon ends the model number, so any later one stays in the path.
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos) {
    error = "se espera hamlib:MODELO:PUERTO[,baud=N]";
    return false;
  }
  if (!number_option("el modelo de Hamlib", rest.substr(0, colon), 1, 1000000, c.model, error))
    return false;
  const auto parts = split_list(rest.substr(colon + 1), ',');
  c.path = std::string(parts[0]);
  if (c.path.empty()) {
    error = "falta el puerto del equipo";
    return false;
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].substr(0, 5) != "baud=") {
      error = "opción desconocida \"" + notice_quote(parts[i]) + "\"";
      return false;
    }
    if (!number_option("la opción baud", parts[i].substr(5), 1, 10000000, c.baud, error))
      return false;
  }
  return true;
}

}  // namespace

KeyChoice parse_key_choice(std::string_view kv_key, std::string& error) {
  error.clear();
  KeyChoice c;
  if (kv_key.empty() || kv_key == "none") return c;
  bool ok = false;
  if (kv_key.starts_with("serial:")) {
    c.kind = KeyChoice::Kind::kSerial;
    ok = parse_serial(kv_key.substr(7), c, error);
  } else if (kv_key.starts_with("rigctld:")) {
    c.kind = KeyChoice::Kind::kRigctld;
    ok = parse_rigctld(kv_key.substr(8), c, error);
  } else if (kv_key.starts_with("hamlib:")) {
    c.kind = KeyChoice::Kind::kHamlib;
    ok = parse_hamlib(kv_key.substr(7), c, error);
  } else {
    error = "se espera none, serial:, rigctld: o hamlib:";
  }
  // Drops what the parser had already set, such as the kind or a model read before a missing path.
  if (!ok) return KeyChoice{};
  return c;
}

}  // namespace kv
