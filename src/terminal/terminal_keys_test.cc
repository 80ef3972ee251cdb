/*
 * Checks the translation of terminal input into PC key codes, with no terminal and no real clock.
 * Table cases go through decode(), which treats the bytes as arriving together, or decode_timed(),
 * which gives each byte its own arrival time; both build a new KeyDecoder, collect keys as they
 * become ready and then end what is still pending. The later tests drive a decoder directly,
 * because they look at what those helpers hide: the pending state, the queue of untaken keys,
 * chosen keys reported as events, and the terminal's answers. The lookups pc_key_for() and
 * alt_letter_scan() are checked against literal scan codes.
 */
#include "terminal/terminal_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"

namespace kv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string ext(unsigned char scan_code) {
  return extended_key(scan_code);
}
// Uses the same function_key_scan() as the decoder, so a wrong scan number in it would not show in
// cases built on this helper. The literal numbers in MapToPcCodes cover that.
std::string fkey(int n) {
  return extended_key(function_key_scan(n));
}
// Kept apart from the text after it because a hex escape takes in each hex digit that follows:
// "\x1ba" would be one oversized character, not Escape and then a.
const std::string kEsc(1, '\x1b');

// Feeds the bytes as they come from the terminal, then lets the wait for the
// rest of a sequence run out, and returns the keys decoded.
std::vector<std::string> decode(const std::string& bytes) {
  // A new decoder for each call, so no pending state or queued key passes from one case to the
  // next.
  KeyDecoder d;
  std::vector<std::string> keys;
  for (char c : bytes) {
    // Without a time the byte counts as arriving with the one before it, so the escape delay never
    // splits a sequence here. The cast keeps bytes from 0x80 up positive where char is signed.
    // Keys are taken after each byte because an Escape decoded later would drop other keys still
    // in the queue.
    d.feed_byte(static_cast<uint8_t>(c));
    while (d.ready()) keys.push_back(d.take());
  }
  // Stands for input that stops. A lone Escape becomes a key, a cut "ESC [ 1 ;" gives nothing, and
  // a lone 0xF1 is read as Latin-1 and gives 0xA4.
  if (d.pending()) d.timed_out();
  while (d.ready()) keys.push_back(d.take());
  return keys;
}

struct Case {
  const char* name;
  // A std::string rather than a C string, since the Ctrl+Space case holds a zero byte.
  std::string input;
  // The complete result in order; an empty list means that the input must give no key at all.
  std::vector<std::string> keys;
};

// GoogleTest finds this by argument lookup and prints the case name when a test fails. The
// instantiations pass no name generator, so the test names themselves carry only an index.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Decoding : public ::testing::TestWithParam<Case> {};

TEST_P(Decoding, GivesThePcKeys) {
  EXPECT_EQ(decode(GetParam().input), GetParam().keys);
}

// Plain keys and the control keys the programs act on.
INSTANTIATE_TEST_SUITE_P(
    PlainKeys, Decoding,
    ::testing::Values(Case{"letter", "a", {"a"}}, Case{"delete_byte_is_backspace", "\x7f", {"\b"}},
                      Case{"ctrl_h_is_backspace", "\b", {"\b"}}, Case{"return", "\r", {"\r"}},
                      Case{"line_feed_is_enter", "\n", {"\r"}}, Case{"tab", "\t", {"\t"}},
                      Case{"ctrl_space", std::string(1, '\0'), {ext(3)}},
                      Case{"lone_escape", kEsc, {kEsc}},
                      Case{"escape_twice", kEsc + kEsc, {kEsc, kEsc}},
                      Case{"several", "ab" + kEsc + "[Bc", {"a", "b", ext(scan::kDown), "c"}}));

// The sequences of xterm, tmux, rxvt and the Linux console for the extended
// keys, whether or not the terminal description knows them.
INSTANTIATE_TEST_SUITE_P(ExtendedKeys, Decoding,
                         ::testing::Values(Case{"up_normal", kEsc + "[A", {ext(scan::kUp)}},
                                           Case{"up_application", kEsc + "OA", {ext(scan::kUp)}},
                                           Case{"ctrl_up_is_up", kEsc + "[1;5A", {ext(scan::kUp)}},
                                           Case{"down", kEsc + "[B", {ext(scan::kDown)}},
                                           Case{"right", kEsc + "OC", {ext(scan::kRight)}},
                                           Case{"left", kEsc + "[D", {ext(scan::kLeft)}},
                                           Case{"home_csi_h", kEsc + "[H", {ext(scan::kHome)}},
                                           Case{"home_tmux", kEsc + "[1~", {ext(scan::kHome)}},
                                           Case{"home_rxvt", kEsc + "[7~", {ext(scan::kHome)}},
                                           Case{"end_ss3", kEsc + "OF", {ext(scan::kEnd)}},
                                           Case{"end_tmux", kEsc + "[4~", {ext(scan::kEnd)}},
                                           Case{"end_rxvt", kEsc + "[8~", {ext(scan::kEnd)}},
                                           Case{"page_up", kEsc + "[5~", {ext(scan::kPgUp)}},
                                           Case{"page_down", kEsc + "[6~", {ext(scan::kPgDn)}},
                                           Case{"insert", kEsc + "[2~", {ext(scan::kInsert)}},
                                           Case{"delete", kEsc + "[3~", {ext(scan::kDelete)}},
                                           Case{"shift_tab", kEsc + "[Z", {ext(15)}},
                                           Case{"keypad_five", kEsc + "[E", {ext(76)}}));

// The tilde numbers have gaps at 16 and 22, so each run has its own offset: 15 - 10 is F5, 17 - 11
// is F6, 21 - 11 is F10 and 23 - 12 is F11. In "24;2~" only the first number picks the key, which
// makes Shift+F12 plain F12. The Linux console form has a second bracket straight after the first,
// and its letters A to E are F1 to F5.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, Decoding,
    ::testing::Values(
        Case{"f1_ss3", kEsc + "OP", {fkey(1)}}, Case{"f2_ss3", kEsc + "OQ", {fkey(2)}},
        Case{"f3_ss3", kEsc + "OR", {fkey(3)}}, Case{"f4_ss3", kEsc + "OS", {fkey(4)}},
        Case{"f1_rxvt", kEsc + "[11~", {fkey(1)}}, Case{"f4_rxvt", kEsc + "[14~", {fkey(4)}},
        Case{"f5", kEsc + "[15~", {fkey(5)}}, Case{"f6", kEsc + "[17~", {fkey(6)}},
        Case{"f7", kEsc + "[18~", {fkey(7)}}, Case{"f8", kEsc + "[19~", {fkey(8)}},
        Case{"f9", kEsc + "[20~", {fkey(9)}}, Case{"f10", kEsc + "[21~", {fkey(10)}},
        Case{"f11", kEsc + "[23~", {fkey(11)}}, Case{"f12", kEsc + "[24~", {fkey(12)}},
        Case{"shift_f1_is_f1", kEsc + "[1;2P", {fkey(1)}},
        Case{"shift_f12_is_f12", kEsc + "[24;2~", {fkey(12)}},
        Case{"f1_linux", kEsc + "[[A", {fkey(1)}}, Case{"f5_linux", kEsc + "[[E", {fkey(5)}}));

// Alt arrives as Escape before the key. Alt+digit, Alt+- and Alt+= stand in
// for the function keys terminals keep for themselves.
INSTANTIATE_TEST_SUITE_P(
    AltKeys, Decoding,
    ::testing::Values(
        Case{"alt_1", kEsc + "1", {fkey(1)}}, Case{"alt_5", kEsc + "5", {fkey(5)}},
        Case{"alt_9", kEsc + "9", {fkey(9)}}, Case{"alt_0", kEsc + "0", {fkey(10)}},
        Case{"alt_minus", kEsc + "-", {fkey(11)}}, Case{"alt_equals", kEsc + "=", {fkey(12)}},
        Case{"alt_a", kEsc + "a", {ext(30)}}, Case{"alt_shift_q", kEsc + "Q", {ext(16)}},
        Case{"alt_m", kEsc + "m", {ext(50)}}, Case{"alt_comma_dropped", kEsc + ",", {}},
        Case{"alt_n_tilde_dropped", kEsc + "\xC3\xB1", {}},
        Case{"alt_n_tilde_then_letter", kEsc + "\xC3\xB1x", {"x"}}));

// Application keypad: the keypad keeps its characters.
INSTANTIATE_TEST_SUITE_P(
    Keypad, Decoding,
    ::testing::Values(Case{"zero", kEsc + "Op", {"0"}}, Case{"nine", kEsc + "Oy", {"9"}},
                      Case{"plus", kEsc + "Ok", {"+"}}, Case{"minus", kEsc + "Om", {"-"}},
                      Case{"times", kEsc + "Oj", {"*"}}, Case{"point", kEsc + "On", {"."}},
                      Case{"enter", kEsc + "OM", {"\r"}}));

// What no key means must never read as Escape, which leaves every drill.
INSTANTIATE_TEST_SUITE_P(
    StraySequences, Decoding,
    ::testing::Values(Case{"unknown_tilde", kEsc + "[99~", {}},
                      Case{"device_report", kEsc + "[?1;2c", {}}, Case{"focus_in", kEsc + "[I", {}},
                      Case{"cut_after_bracket", kEsc + "[", {}},
                      Case{"cut_in_parameters", kEsc + "[1;", {}}, Case{"cut_ss3", kEsc + "O", {}},
                      Case{"overlong_parameters", kEsc + "[" + std::string(100, '1') + "~", {}},
                      Case{"restarted_by_escape", kEsc + "[" + kEsc + "[A", {ext(scan::kUp)}},
                      Case{"ended_by_control", kEsc + "[1\r", {"\r"}}));

// UTF-8 from the terminal becomes CP437; what CP437 lacks is dropped.
INSTANTIATE_TEST_SUITE_P(Utf8, Decoding,
                         ::testing::Values(Case{"n_tilde", "\xC3\xB1", {"\xA4"}},
                                           Case{"N_tilde", "\xC3\x91", {"\xA5"}},
                                           Case{"a_acute", "\xC3\xA1", {"\xA0"}},
                                           Case{"e_acute", "\xC3\xA9", {"\x82"}},
                                           Case{"u_diaeresis", "\xC3\xBC", {"\x81"}},
                                           Case{"full_block", "\xE2\x96\x88", {"\xDB"}},
                                           Case{"euro_dropped", "\xE2\x82\xAC", {}},
                                           Case{"smiley_is_no_ctrl_a", "\xE2\x98\xBA", {}},
                                           Case{"house_is_no_backspace", "\xE2\x8C\x82", {}},
                                           Case{"between_letters",
                                                "a\xC3\xB1"
                                                "b",
                                                {"a", "\xA4", "b"}},
                                           Case{"latin1_terminal", "\xF1", {"\xA4"}},
                                           Case{"latin1_then_letter",
                                                "\xF1"
                                                "a",
                                                {"\xA4", "a"}},
                                           Case{"cut_sequence_keeps_next",
                                                "\xC3"
                                                "a",
                                                {"a"}}));

// Nanoseconds in a millisecond, the decoder's clock being in nanoseconds. The 64-bit type also
// widens the int times multiplied by it.
constexpr int64_t kMs = 1'000'000;

// Bytes with their arrival times in ms; settles after the last one.
std::vector<std::string> decode_timed(const std::vector<std::pair<int, uint8_t>>& bytes) {
  KeyDecoder d;
  std::vector<std::string> keys;
  for (auto [at_ms, b] : bytes) {
    // Plays a program that looks at the clock just before the next byte. For an Escape at 0 and a
    // byte at 50 ms, the Escape is decided and taken here. feed_byte() makes the same check, so
    // the split falls at the same point either way.
    d.settle(at_ms * kMs);
    while (d.ready()) keys.push_back(d.take());
    d.feed_byte(b, at_ms * kMs);
    while (d.ready()) keys.push_back(d.take());
  }
  // The earliest time at which a pending sequence is decided; with nothing pending this has no
  // effect.
  d.settle(d.settle_at_ns());
  while (d.ready()) keys.push_back(d.take());
  return keys;
}

struct TimedCase {
  const char* name;
  // Arrival time in ms and the byte, in time order: the decoder never moves its last arrival time
  // back.
  std::vector<std::pair<int, uint8_t>> bytes;
  std::vector<std::string> keys;
};

void PrintTo(const TimedCase& c, std::ostream* os) {
  *os << c.name;
}

class TimedDecoding : public ::testing::TestWithParam<TimedCase> {};

// The limit is inclusive: after an Escape at 0, settling starts at 25 ms plus 1 ns, so an s at
// exactly 25 ms still makes Alt+S, scan code 31. A pause inside an arrow sequence drops its start,
// and the A that comes late is a plain letter.
TEST_P(TimedDecoding, JoinsOnlyBytesThatCameTogether) {
  EXPECT_EQ(decode_timed(GetParam().bytes), GetParam().keys);
}

// An Escape and a key typed after it are two keys, however long the program
// took to look; within the escape delay they are one.
INSTANTIATE_TEST_SUITE_P(
    EscapeDelay, TimedDecoding,
    ::testing::Values(
        TimedCase{"alt_1_together", {{0, 0x1b}, {1, '1'}}, {fkey(1)}},
        TimedCase{"alt_s_within_the_delay", {{0, 0x1b}, {25, 's'}}, {ext(31)}},
        TimedCase{"escape_then_s_after_50ms", {{0, 0x1b}, {50, 's'}}, {kEsc, "s"}},
        TimedCase{"escape_then_5_after_300ms", {{0, 0x1b}, {300, '5'}}, {kEsc, "5"}},
        TimedCase{"escape_then_x_after_1s", {{0, 0x1b}, {1000, 'x'}}, {kEsc, "x"}},
        TimedCase{"arrow_together", {{7, 0x1b}, {7, '['}, {7, 'A'}}, {ext(scan::kUp)}},
        TimedCase{"arrow_cut_by_a_pause", {{0, 0x1b}, {0, '['}, {40, 'A'}}, {"A"}},
        TimedCase{
            "utf8_cut_by_a_pause", {{0, 0xC3}, {40, 0xB1}}, {"\xF1"}},  // no CP437 for Ã; ± has
        TimedCase{"utf8_together", {{0, 0xC3}, {2, 0xB1}}, {"\xA4"}},
        TimedCase{"lone_escape", {{0, 0x1b}}, {kEsc}}));

TEST(KeyDecoderSettles, OnlyWhenTheFollowUpCanNoLongerCome) {
  KeyDecoder d;
  d.feed_byte(0x1b, 100 * kMs);
  // 10 ms after the Escape, a follow-up byte could still make it Alt+key, so settling must change
  // nothing.
  d.settle(110 * kMs);
  EXPECT_TRUE(d.pending());
  EXPECT_FALSE(d.ready());
  // Arrival at 100 ms plus the 25 ms delay, plus 1 ns because a byte at exactly 125 ms still
  // belongs to the Escape.
  EXPECT_EQ(d.settle_at_ns(), 125 * kMs + 1);
  d.settle(d.settle_at_ns());
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(d.take(), kEsc);
}

TEST(KeyDecoderEscape, DropsWhatWasTypedAheadAndIsTakenNext) {
  // A paste not yet taken, then Escape, then a key typed after it.
  KeyDecoder d;
  // None of these 14 keys is taken, so they are still queued when the Escape comes.
  for (char c : std::string("CQ CQ DE Q0XYZ")) d.feed_byte(static_cast<uint8_t>(c), 0);
  d.feed_byte(0x1b, 500 * kMs);
  // No settle() is needed in between: this byte comes after 525 ms, so feed_byte() first decides
  // the Escape, which empties the queue of the typed-ahead keys, and only then queues the E. That
  // order is why the E survives.
  d.feed_byte('E', 900 * kMs);
  EXPECT_TRUE(d.escape_next());
  EXPECT_EQ(d.take(), kEsc);
  EXPECT_EQ(d.take(), "E");
  EXPECT_FALSE(d.ready());
}

TEST(KeyDecoderEscape, UndecidedUntilTheDelayIsOver) {
  KeyDecoder d;
  d.feed_byte('a', 0);
  d.feed_byte(0x1b, 10 * kMs);
  EXPECT_FALSE(d.escape_next());  // may still be Alt+key
  // Just past the limit of 35 ms plus 1 ns. Deciding the Escape also removes the a queued before
  // it, so the Escape is now at the front.
  d.settle(36 * kMs);
  EXPECT_TRUE(d.escape_next());
  EXPECT_EQ(d.take(), kEsc);
}

TEST(KeyDecoderLibraryKeys, MapToPcCodes) {
  struct Row {
    TermKey key;
    std::string pc;
  };
  // Scan codes are plain numbers here, not the scan constants, so a wrong constant fails in this
  // table; the decoding cases use the constants on both sides and would still agree.
  const Row rows[] = {
      {TermKey::up, ext(72)},       {TermKey::down, ext(80)},          {TermKey::left, ext(75)},
      {TermKey::right, ext(77)},    {TermKey::home, ext(71)},          {TermKey::end, ext(79)},
      {TermKey::page_up, ext(73)},  {TermKey::page_down, ext(81)},     {TermKey::insert, ext(82)},
      {TermKey::del, ext(83)},      {TermKey::backspace, "\b"},        {TermKey::enter, "\r"},
      {TermKey::back_tab, ext(15)}, {TermKey::keypad_centre, ext(76)},
  };
  // The key's enum number is added to the message to tell which row failed, for example 1 for up.
  for (const Row& r : rows) EXPECT_EQ(pc_key_for(r.key), r.pc) << static_cast<int>(r.key);
  EXPECT_EQ(pc_key_for(function_term_key(1)), ext(59));
  EXPECT_EQ(pc_key_for(function_term_key(10)), ext(68));
  // F11 and F12 do not follow on from F10, which is 68; they have codes of their own, 133 and 134.
  EXPECT_EQ(pc_key_for(function_term_key(11)), ext(133));
  EXPECT_EQ(pc_key_for(function_term_key(12)), ext(134));
  // Shifted and controlled function keys count as the plain ones.
  EXPECT_EQ(pc_key_for(function_term_key(13)), ext(59));
  // Numbers wrap in twelves: (24 - 1) % 12 + 1 is 12, so this is F12.
  EXPECT_EQ(pc_key_for(function_term_key(24)), ext(134));
  // One past f48, the last function key accepted, so there is no code and the result is empty.
  EXPECT_EQ(pc_key_for(function_term_key(49)), "");
}

TEST(KeyDecoderLibraryKeys, AfterEscapeCountAsThePlainKey) {
  // Alt+Up reaches us as an Escape and then the decoded Up.
  KeyDecoder d;
  d.feed_byte(0x1b);
  // The waiting Escape is discarded without becoming a key; otherwise Alt+Up would read as Escape
  // and leave a screen.
  d.feed_key(TermKey::up);
  EXPECT_EQ(d.take(), ext(scan::kUp));
  EXPECT_FALSE(d.ready());
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoderLibraryKeys, EndACutUtf8Sequence) {
  KeyDecoder d;
  // As a lead byte 0xF1 announces four bytes, so the decoder now waits for three more.
  d.feed_byte(0xF1);  // Latin-1 n-tilde, taken first as a UTF-8 lead byte
  // Unlike a waiting Escape, a cut character is not discarded: it is finished as Latin-1 before
  // the library's key is queued, which keeps the typing order.
  d.feed_key(TermKey::down);
  EXPECT_EQ(d.take(), "\xA4");
  EXPECT_EQ(d.take(), ext(scan::kDown));
}

// A scan code is the row's first code, 16, 30 or 44, plus the place in the row: P is tenth in its
// row, so 16 + 9 = 25, and M is seventh, so 44 + 6 = 50. Case makes no difference, and 0 means not
// a letter.
TEST(AltLetters, FollowThePcKeyboardRows) {
  EXPECT_EQ(alt_letter_scan('q'), 16);
  EXPECT_EQ(alt_letter_scan('P'), 25);
  EXPECT_EQ(alt_letter_scan('a'), 30);
  EXPECT_EQ(alt_letter_scan('L'), 38);
  EXPECT_EQ(alt_letter_scan('z'), 44);
  EXPECT_EQ(alt_letter_scan('m'), 50);
  EXPECT_EQ(alt_letter_scan('1'), 0);
}

// The progressive keyboard protocol, as a terminal speaks it with every key
// reported as an escape code, with its event type and alternate keys.
TEST(ProgressiveKeys, AreThePcKeysTheyStandForAndReleasesAreNone) {
  // The first field is the key code with its shifted form after a colon; the second is the
  // modifiers plus one, then the event type, where 3 is a release. So "49;3" is code 49 with 3 - 1
  // = 2, the Alt bit, and goes the way of Alt+1 to F1. On the keypad, 57414 - 57399 = 15 picks
  // Enter. No event codes are set in decode(), so 57442 is simply dropped.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"\x1b[101u\x1b[101;1:3u", {"e"}},  // e pressed and released
      {"\x1b[101;1:2u", {"e"}},           // autorepeat is a key
      {"\x1b[97:65;2u", {"A"}},           // shift: the shifted key
      {"\x1b[49:33;2u", {"!"}},           // ... also for other keys
      {"\x1b[98;2u", {"B"}},              // shift without the alternate key
      {"\x1b[27u\x1b[27;1:3u", {kEsc}},   // Escape, with no delay
      {"\x1b[13u\x1b[127u\x1b[32u", {"\r", "\b", " "}},
      {"\x1b[43;2u\x1b[45u", {"+", "-"}},
      {"\x1b[49;3u", {fkey(1)}},  // Alt+1 is F1, as in the legacy form
      {"\x1b[P\x1b[1;1:3P\x1b[13~\x1b[24;1:3~\x1b[24~", {fkey(1), fkey(3), fkey(12)}},
      {"\x1b[1;1:3A\x1b[1;1A", {ext(scan::kUp)}},
      {"\x1b[57399u\x1b[57414u", {"0", "\r"}},            // the keypad
      {"\x1b[57441;2u\x1b[57442;5u\x1b[57442;1:3u", {}},  // modifiers alone are no keys
      {"\x1b[241u", {std::string(1, '\xA4')}},            // n with tilde, in CP437
      {"\x1b[?15u\x1b[?62;22c", {}},                      // the terminal's answers
      {"\x1b[0u\x1b[0:65;2u", {}},                        // code 0 is no key
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(decode(in), want) << in;
}

TEST(ProgressiveKeys, ChosenKeysBecomeEventsWithTheirTimes) {
  KeyDecoder d;
  // Only these two codes become events; other keys still go to the key queue.
  d.set_event_codes({57442, 57448});
  // Gives the bytes of a sequence one time. An event carries the time of the last byte fed, so the
  // expected times below are exactly these values.
  auto feed = [&d](const std::string& bytes, int64_t at) {
    for (char c : bytes) d.feed_byte(static_cast<uint8_t>(c), at);
  };
  feed("\x1b[57442;5u", 1000);
  feed("\x1b[57448;5u", 2000);
  // Event type 2 for a chosen key is swallowed: it adds no event and no key.
  feed("\x1b[57448;5:2u", 2500);  // autorepeat: still down
  feed("\x1b[57442;1:3u\x1b[57448;1:3u", 3000);
  feed("\x1b[120u", 3100);
  using E = KeyDecoder::KeyEvent;
  // Events have their own list, in arrival order, and taking them leaves the key queue alone.
  EXPECT_EQ(d.take_events(), (std::vector<E>{
                                 {57442, true, 1000},
                                 {57448, true, 2000},
                                 {57442, false, 3000},
                                 {57448, false, 3000},
                             }));
  EXPECT_EQ(d.take(), "x");
  EXPECT_FALSE(d.ready());
}

TEST(ProgressiveKeys, AnswersAndCtrlCAreNoted) {
  KeyDecoder d;
  // The question mark marks an answer, not a key; the final c then means device attributes, and a
  // final u would mean the protocol.
  for (char c : std::string("\x1b[?62;c")) d.feed_byte(static_cast<uint8_t>(c));
  EXPECT_TRUE(d.attributes_answered());
  EXPECT_FALSE(d.protocol_answered());
  // The second sequence is code 99 with 5 - 1 = 4, the Ctrl bit. Ctrl+C sets the interrupt flag
  // and queues no key with value 3.
  for (char c : std::string("\x1b[?15u\x1b[99;5u")) d.feed_byte(static_cast<uint8_t>(c));
  EXPECT_TRUE(d.protocol_answered());
  EXPECT_TRUE(d.take_interrupt());
  // Taking the interrupt clears it, so one Ctrl+C is acted on once.
  EXPECT_FALSE(d.take_interrupt());
  // Answers stay noted until this call, so without it an old reply would pass for the reply to a
  // new question.
  d.forget_answers();
  EXPECT_FALSE(d.attributes_answered());
}

}  // namespace
}  // namespace kv
