// The fist of an echo session as the history keeps it: thirteen columns
// after the copy's own, which lines of copy practice do not have.
//   ppm_manipulado,punto_ms,raya_ms,raya_punto,hueco_elementos,
//   hueco_caracteres,hueco_palabras,cv_punto,cv_raya,cv_elementos,
//   cv_caracteres,cv_palabras,peor_manipulados
//   18,62,190,3.1,1.0,3.2,,14,9,15,20,,"Q:25 Y:21"
// Gaps are in dots, one decimal, as is the dash:dot ratio; the spreads are
// coefficients of variation in per cent; a figure not measured (no word gap
// in groups) is left empty. peor_manipulados: the characters sent worst with
// their spread in per cent, ASCII only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr size_t kFistFields = 13;
inline constexpr int kNotMeasured = -1;

struct FistColumns {
  int wpm = 0;
  int dot_ms = kNotMeasured, dash_ms = kNotMeasured;
  // Tenths: 31 is 3.1.
  int dash_dot_x10 = kNotMeasured;
  int element_gap_x10 = kNotMeasured, char_gap_x10 = kNotMeasured, word_gap_x10 = kNotMeasured;
  // Per cent.
  int dot_cv = kNotMeasured, dash_cv = kNotMeasured, element_cv = kNotMeasured,
      char_cv = kNotMeasured, word_cv = kNotMeasured;
  std::string worst;  // "Q:25 Y:21"
  bool operator==(const FistColumns&) const = default;

  // The mean spread of dots, dashes and element gaps, per cent; kNotMeasured
  // when none of them was.
  int spread() const;
};

// The thirteen fields, unquoted, in column order.
std::vector<std::string> fist_fields(const FistColumns& f);
// The thirteen fields from `fields` on; false when one does not read.
bool read_fist_fields(const std::vector<std::string>& fields, size_t first, FistColumns& out);

// "3.1" for 31; "" for kNotMeasured.
std::string tenths_text(int x10);

}  // namespace kv
