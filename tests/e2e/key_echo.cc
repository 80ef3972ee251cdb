// Shows each key the real terminal delivers, as hex bytes ("#3 00 3B" for the
// third key, F1), for the end-to-end tests. "q" twice ends; "c" runs a second
// copy as a child program; "x" stops with an error; "b" rings; "n" shows a
// notice. Arguments: "60" for the 80x60 grid, "child" for the nested copy.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/real_platform.h"
#include "platform/console.h"
#include "platform/cp437.h"

using kv::operator""_cp437;

namespace {

std::string hex(const std::string& key) {
  std::string out;
  char buf[4];
  for (char c : key) {
    std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", static_cast<unsigned char>(c));
    out += buf;
  }
  return out;
}

int echo_keys(kv::Platform& platform, const std::vector<std::string>& args) {
  auto has = [&](const char* a) { return std::find(args.begin(), args.end(), a) != args.end(); };
  const bool tall = has("60"), child = has("child");
  kv::Console con(platform);
  kv::Screen& s = con.screen();
  s.set_mode(tall ? kv::ScreenMode::graphics_80x60 : kv::ScreenMode::graphics_80x30);
  s.set_colour(kv::colour::white);
  s.set_background(kv::colour::blue);
  s.locate(1, 1);
  s.print_repeat(0xCD, 80);  // a double box line
  s.locate(s.rows(), 1);
  s.set_colour(14 + 16);
  s.print(child ? "STATUS CHILD" : "STATUS PARENT");
  s.set_colour(kv::colour::green);
  s.set_background(kv::colour::black);
  s.set_window(2, 1, s.rows() - 1, 80);  // key lines scroll above the status row
  s.locate(1, 1);
  int n = 0;
  std::string previous;
  for (;;) {
    std::string k = con.wait_key();
    s.print_line("#" + std::to_string(++n) + " " + hex(k));
    if (k == "q" && previous == "q") break;
    previous = k;
    if (k == "c") {
      std::vector<std::string> child_args{"child"};
      if (tall) child_args.emplace_back("60");
      std::string error;
      int status = con.run_child("kv_keyecho", child_args, error);
      s.print_line("CHILD " + std::to_string(status) + " " + error);
    } else if (k == "x") {
      throw kv::StopError("Fallo de prueba: camión"_cp437);
    } else if (k == "b") {
      con.bell();
    } else if (k == "n") {
      platform.display.notice("aviso de prueba");
    }
  }
  platform.display.leave_message(child ? "fin del hijo" : "adiós"_cp437);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return kv::run_program(argc, argv, echo_keys);
}
