#pragma once
// Figures of a benchmark that runs its subject and its anchor in interleaved rounds: each
// series is summed up as min / median / max, beside the machine's load average, so that a
// figure taken on a busy machine shows as such.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

struct Spread {
  double min = 0, median = 0, max = 0;
};

inline Spread spread_of(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

// "1.23 2.34 3.45": the load averages over 1, 5 and 15 minutes.
inline std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// "label   min / median / max unit".
inline void print_spread(const char* label, const std::vector<double>& values, const char* unit) {
  const Spread s = spread_of(values);
  std::printf("%-30s %.3g / %.3g / %.3g%s (min / median / max of %zu)\n", label, s.min, s.median, s.max, unit,
              values.size());
}

}  // namespace bench
