#pragma once
// The widths of the job list's columns. The Name column takes the room the others leave; the
// others keep the widths the user gave them (or a stored layout did) as long as Name keeps a
// useful width, and are narrowed, each in proportion to what it has above its own least
// width, where the list is too narrow for all of them.

#include <vector>

namespace deskpane {

// Name keeps at least its first width, and three tenths of a wider list, while the other
// columns can give it that room: enough to tell documents with similar names apart.
inline constexpr int kNameLeastWidth = 120;
[[nodiscard]] int name_least_width(int room);

// The widths of the columns after Name for a list `room` wide, leaving Name `name_least`;
// `preferred` and `least` hold one width per column. No width goes below its least.
std::vector<int> fitted_column_widths(const std::vector<int>& preferred, const std::vector<int>& least, int room,
                                      int name_least);

}  // namespace deskpane
