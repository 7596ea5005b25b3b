#include "deskpane/status_window/job_columns.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace deskpane {

int name_least_width(int room) { return std::max(kNameLeastWidth, room * 3 / 10); }

std::vector<int> fitted_column_widths(const std::vector<int>& preferred, const std::vector<int>& least, int room,
                                      int name_least) {
  std::vector<int> widths(preferred.size());
  std::vector<int> floor(preferred.size());
  long spare = 0;  // what the columns have above their least widths
  for (std::size_t i = 0; i < preferred.size(); ++i) {
    floor[i] = std::min(preferred[i], i < least.size() ? least[i] : preferred[i]);
    widths[i] = preferred[i];
    spare += preferred[i] - floor[i];
  }
  const long wanted = std::accumulate(preferred.begin(), preferred.end(), 0L);
  const long excess = wanted - std::max(0, room - name_least);
  if (excess <= 0 || spare == 0) return widths;
  if (excess >= spare) return floor;
  // Each column gives up its share of the excess, rounded up so that the total is met.
  long given = 0;
  for (std::size_t i = 0; i < widths.size() && given < excess; ++i) {
    const long above = preferred[i] - floor[i];
    const long share = std::min({above, (excess * above + spare - 1) / spare, excess - given});
    widths[i] = static_cast<int>(preferred[i] - share);
    given += share;
  }
  return widths;
}

}  // namespace deskpane
