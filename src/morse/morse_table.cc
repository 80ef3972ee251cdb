/*
 * Builds the two Morse tables that the sounder looks characters up in. Both start with the same
 * letters and digits, and each builder then appends its own punctuation, accented letters and
 * prosigns. Each table is built on the first call of its accessor and handed out as const, so the
 * entry pointers that find returns stay good.
 */
#include "morse/morse_table.h"

#include "platform/cp437.h"

namespace kv {

// Linear search with exact comparison, so case matters and the first entry holding the key wins.
// The pointer goes into `entries`: adding to the table afterwards may leave it dangling.
const MorseEntry* MorseTable::find(std::string_view c) const {
  for (const auto& e : entries)
    for (const auto& k : e.keys)
      if (k == c) return &e;
  return nullptr;
}

namespace {

// Letters A-Z, then 1-9, then 0: shared by both tables.
void add_letters_and_digits(MorseTable& t) {
  static const char* const kLetters[26] = {".-",   "-...", "-.-.", "-..",  ".",    "..-.", "--.",
                                           "....", "..",   ".---", "-.-",  ".-..", "--",   "-.",
                                           "---",  ".--.", "--.-", ".-.",  "...",  "-",    "..-",
                                           "...-", ".--",  "-..-", "-.--", "--.."};
  // Indexed by the digit's value, so the pattern of 0 comes first although its entry is added
  // last.
  static const char* const kDigits[10] = {"-----", ".----", "..---", "...--", "....-",
                                          ".....", "-....", "--...", "---..", "----."};
  for (int i = 0; i < 26; ++i) {
    std::string k(1, static_cast<char>('A' + i));
    t.entries.push_back({{k}, kLetters[i], k});
  }
  // d = 10 wraps to digit 0, which puts "0" after "9".
  for (int d = 1; d <= 10; ++d) {
    int digit = d % 10;
    std::string k(1, static_cast<char>('0' + digit));
    t.entries.push_back({{k}, kDigits[digit], k});
  }
}

void add(MorseTable& t, std::string key, std::string pattern) {
  // Copied before the key is moved from: the entry echoes its own key.
  std::string echo = key;
  t.entries.push_back({{std::move(key)}, std::move(pattern), std::move(echo)});
}

// CP437 bytes of the accented letters the tables know.
const std::string kAAcute = "á"_cp437, kEAcute = "é"_cp437, kEnye = "Ñ"_cp437;

MorseTable build_practice() {
  MorseTable t;
  add_letters_and_digits(t);
  add(t, "-", "-....-");
  add(t, "=", "-...-");
  add(t, "/", "-..-.");
  add(t, "?", "..--..");
  add(t, ".", ".-.-.-");
  add(t, ",", "--..--");
  add(t, kAAcute, ".-.-");
  add(t, kEAcute, "..-..");
  add(t, kEnye, "--.--");
  // Prosigns print a bracketed name with a trailing blank, so what follows stands apart. Here AR
  // and SK are on "#" and "@"; the transmission table has them on "!" and "%".
  t.entries.push_back({{"#"}, ".-.-.", "[AR] "});
  t.entries.push_back({{"@"}, "...-.-", "[SK] "});
  t.entries.push_back({{"$"}, "-.--.", "[KN] "});
  return t;
}

MorseTable build_transmission() {
  MorseTable t;
  t.echo_first = true;
  add_letters_and_digits(t);
  // Either key finds this entry, and both echo the padded form.
  t.entries.push_back({{"-", " - "}, "-....-", " - "});
  add(t, "/", "-..-.");
  add(t, "?", "..--..");
  add(t, ".", ".-.-.-");
  add(t, ":", "---...");
  add(t, ",", "--..--");
  add(t, kAAcute, ".-.-");
  add(t, kEAcute, "..-..");
  add(t, kEnye, "--.--");
  add(t, "'", ".----.");
  t.entries.push_back({{"!"}, ".-.-.", "[AR] "});
  t.entries.push_back({{"$"}, "-.--.", "[KN] "});
  t.entries.push_back({{"%"}, "...-.-", "[SK] "});
  // Both parentheses share one pattern and differ only in key and echo.
  t.entries.push_back({{"("}, "-.--.-", "(", true});
  t.entries.push_back({{")"}, "-.--.-", ")", true});
  // Lower-case "u" is a key of its own here, distinct from the letter "U".
  t.entries.push_back({{"u", "="}, "-...-", " = "});
  return t;
}

}  // namespace

// The first call must come after this file's accented strings are initialised, so not from another
// file's static initialiser.
const MorseTable& practice_table() {
  static const MorseTable t = build_practice();
  return t;
}

const MorseTable& transmission_table() {
  static const MorseTable t = build_transmission();
  return t;
}

}  // namespace kv
