// One line a figure, which bench/run gathers into the table `make bench`
// prints: "FIGURE<tab>name<tab>value<tab>goal<tab>ok|MISSED".
#pragma once

#include <string>

namespace kv::bench {

void report(const std::string& name, const std::string& value, const std::string& goal, bool met);
// A figure that could not be measured, with why.
void report_missing(const std::string& name, const std::string& goal, const std::string& why);
// `value` with `decimals` and a unit: fixed(0.0123, 3, "ms") is "0.012 ms".
std::string fixed(double value, int decimals, const std::string& unit);

}  // namespace kv::bench
