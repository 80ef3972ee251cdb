/*
 * Turns the one-line KV_PADDLE text into a checked PaddleChoice. The part before the first comma
 * picks the kind and path; each later item overwrites a default, with the small lookups turning
 * names into values. Checks on the pair of inputs come last, since they need defaults and options
 * together. Every failure sets a reason and returns a fresh PaddleChoice, so no half-read setting
 * gets out.
 */
#include "paddle/paddle_choice.h"

#include "platform/notice_lines.h"
#include "platform/option_list.h"

namespace kv {

namespace {

bool status_line(std::string_view text, StatusLine& out) {
  struct Name {
    std::string_view name;
    StatusLine line;
  };
  static constexpr Name kNames[] = {{"cts", StatusLine::cts},
                                    {"dsr", StatusLine::dsr},
                                    {"dcd", StatusLine::dcd},
                                    {"ri", StatusLine::ri},
                                    {"none", StatusLine::none}};
  for (const Name& n : kNames)
    if (text == n.name) {
      out = n.line;
      return true;
    }
  return false;
}

// A kernel key name (KEY_ and capitals, digits or "_"), or "none".
bool key_name(std::string_view text, std::string& out) {
  if (text == "none") {
    out.clear();
    return true;
  }
  // The size test refuses a bare "KEY_", which would pass the character loop below.
  if (!text.starts_with("KEY_") || text.size() == 4) return false;
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  out = std::string(text);
  return true;
}

// Compares against paddle_mode_name(), so the spellings live in one place; a new mode has to join
// this list as well as that switch.
bool mode_name(std::string_view text, PaddleMode& out) {
  for (PaddleMode m : {PaddleMode::straight, PaddleMode::iambic_a, PaddleMode::iambic_b,
                       PaddleMode::ultimatic, PaddleMode::bug})
    if (text == paddle_mode_name(m)) {
      out = m;
      return true;
    }
  return false;
}

}  // namespace

// Exactly one input wired: with both or neither the two tests agree and the result is false.
bool PaddleChoice::single_input() const {
  if (kind == Kind::serial) return (dit_line == StatusLine::none) != (dah_line == StatusLine::none);
  return dit_key.empty() != dah_key.empty();
}

std::string_view paddle_mode_name(PaddleMode mode) {
  switch (mode) {
    case PaddleMode::straight:
      return "straight";
    case PaddleMode::iambic_a:
      return "iambic-a";
    case PaddleMode::iambic_b:
      return "iambic-b";
    case PaddleMode::ultimatic:
      return "ultimatic";
    case PaddleMode::bug:
      return "bug";
  }
  return "";
}

PaddleChoice parse_paddle_choice(std::string_view kv_paddle, std::string& error) {
  error.clear();
  PaddleChoice c;
  if (kv_paddle.empty()) return c;
  const auto parts = split_list(kv_paddle, ',');
  std::string_view head = parts[0];
  if (head.starts_with("serial:")) {
    c.kind = PaddleChoice::Kind::serial;
    c.path = std::string(head.substr(7));
  } else if (head.starts_with("evdev:")) {
    c.kind = PaddleChoice::Kind::evdev;
    c.path = std::string(head.substr(6));
  } else if (head == "terminal") {
    c.kind = PaddleChoice::Kind::terminal;
  } else {
    error = "se espera serial:PUERTO, evdev:DISPOSITIVO o terminal";
    return {};
  }
  if (c.kind != PaddleChoice::Kind::terminal && c.path.empty()) {
    error = c.kind == PaddleChoice::Kind::serial ? "falta el puerto serie" : "falta el dispositivo";
    return {};
  }
  bool mode_given = false, keys_given = false;
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string_view opt = parts[i];
    const auto [name, value, has_value] = list_option(opt);
    bool ok = false;
    if ((name == "dit" || name == "dah") && has_value) {
      keys_given = true;
      if (c.kind == PaddleChoice::Kind::serial)
        ok = status_line(value, name == "dit" ? c.dit_line : c.dah_line);
      else
        ok = key_name(value, name == "dit" ? c.dit_key : c.dah_key);
    } else if (name == "mode" && has_value) {
      // mode_given tells a mode asked for from the default: with one input the default iambic-b
      // gives way to straight, while a named one is refused.
      ok = mode_given = mode_name(value, c.mode);
    } else if (name == "swap" && !has_value) {
      ok = c.swap = true;
    } else if (name == "weight" && has_value) {
      ok = whole_number(value, 10, 90, c.weight);
    } else if (name == "debounce" && has_value) {
      ok = whole_number(value, 0, 50, c.debounce_ms);
    }
    // An unknown name, a missing or unwanted value and a number out of range all leave ok false
    // and share this message.
    if (!ok) {
      error = "opción desconocida \"" + notice_quote(opt) + "\"";
      return {};
    }
  }
  // A straight key in the terminal is the space bar.
  if (c.kind == PaddleChoice::Kind::terminal && c.mode == PaddleMode::straight && !keys_given) {
    // Only when no key was named: "terminal,mode=straight,dit=KEY_Z" keeps KEY_Z and the default
    // dah key.
    c.dit_key = "KEY_SPACE";
    c.dah_key.clear();
  }
  const bool serial = c.kind == PaddleChoice::Kind::serial;
  // Has to come before the equality test: two unwired inputs are equal too, and would be reported
  // as a clash.
  if (serial ? c.dit_line == StatusLine::none && c.dah_line == StatusLine::none
             : c.dit_key.empty() && c.dah_key.empty()) {
    error = "no queda ninguna entrada para la llave";
    return {};
  }
  // Catches a clash with a default as well: "dit=dsr" alone meets the dah's DSR.
  if (serial ? c.dit_line == c.dah_line : c.dit_key == c.dah_key) {
    error = "el punto y la raya no pueden ir en la misma entrada";
    return {};
  }
  if (c.single_input()) {
    if (!mode_given) c.mode = PaddleMode::straight;
    if (c.mode != PaddleMode::straight) {
      error = "el modo " + std::string(paddle_mode_name(c.mode)) + " necesita las dos paletas";
      return {};
    }
  }
  return c;
}

}  // namespace kv
