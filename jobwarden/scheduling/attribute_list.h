#pragma once
// The protocol options of a destination: name=value items separated by ";". Names compare
// exactly (case-sensitive); the first pair of a name wins.

#include <string>
#include <string_view>
#include <vector>

namespace jobwarden {

class CAttributeList {
 public:
  struct Pair {
    std::string name;
    std::string value;
  };

  // Appends the pairs of `text` (platform::text::read_options). A name runs to the next "="
  // (across ";"), so an item without "=" joins the next item's name; only at the end of the
  // text does it give an empty value. Runs of ";" are skipped.
  void Parse(std::string_view text);
  const Pair* Find(std::string_view name) const;
  // Whether the value of `name` is `word`, whatever the case ("Yes", "yes").
  [[nodiscard]] bool value_is(std::string_view name, std::string_view word) const;
  const std::vector<Pair>& pairs() const { return pairs_; }

 private:
  std::vector<Pair> pairs_;
};

// Option values, host names and queue names compare without regard to case.
[[nodiscard]] bool equals_ignoring_case(std::string_view a, std::string_view b);

}  // namespace jobwarden
