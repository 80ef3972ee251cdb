// The pager: shows HelpLines 21 rows at a time in the window of columns 2-79,
// rows 3-23, and scrolls by line and by page with Up, Down, PgUp, PgDn, Home
// and End. The frame around the window is drawn by the viewer.
#pragma once

#include <string_view>

#include "help/help_lines.h"
#include "platform/screen.h"

namespace kv {

class HelpPager {
 public:
  static constexpr int kPageRows = 21;

  HelpPager(Screen& screen, const HelpLines& lines);

  // Shows the first page and leaves the window set for paging.
  void start();
  // Acts on one key ("\0" + scan code for an extended key). Returns false on
  // Escape, which ends paging; every other key not listed is ignored.
  bool handle_key(std::string_view key);

  const HelpLine* top_line() const { return top_; }

 private:
  void set_page_window();
  void set_tall_window(int extra_rows);
  void show_page();
  void redraw();  // clears the window and shows the page from top_
  void line_up();
  void line_down();
  void page_up();
  void page_down();
  void home();
  void end();

  Screen& screen_;
  const HelpLines& lines_;
  const HelpLine* top_;
};

}  // namespace kv
