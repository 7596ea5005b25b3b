/*
 * Checks that split_items and read_options agree on reading a ";"-separated text of name=value
 * items. Splitting keeps every item, empty ones included. Reading skips empty items and splits
 * each item at its first "=". An item without "=" runs on, separators and all, until an item with
 * "=" ends it; at the end of the text it becomes a name with an empty value. The table traces each
 * text through both helpers, and a second test checks split_option on its own.
 */
#include "platform/text/option_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform::text {
namespace {

using Items = std::vector<std::string>;
using Options = std::vector<std::pair<std::string, std::string>>;

// Copies each item into an owned string so the result compares directly with the expected Items.
Items items_of(std::string_view text) {
  Items out;
  for (std::string_view item : split_items(text)) out.emplace_back(item);
  return out;
}

// Flattens each Option into a name/value pair so the result compares with the expected Options.
Options options_of(std::string_view text) {
  Options out;
  for (const Option& option : read_options(text)) out.emplace_back(option.name, option.value);
  return out;
}

TEST(OptionList, SplitsItemsAndReadsOptionsAtTheEdges) {
  struct Case {
    const char* text;
    Items items;
    Options options;
  };
  // Example "a;;b=c": it splits into three items, but "a" has no "=", so its name runs on through
  // both separators into "b", giving the option "a;;b" with value "c".
  const Case cases[] = {
      {"", {""}, {}},
      {";", {"", ""}, {}},
      {"a=1", {"a=1"}, {{"a", "1"}}},
      {"a=1;", {"a=1", ""}, {{"a", "1"}}},                                             // trailing ";"
      {";;a=1;;b=2;;", {"", "", "a=1", "", "b=2", "", ""}, {{"a", "1"}, {"b", "2"}}},  // empty items
      {"a", {"a"}, {{"a", ""}}},                                                       // missing "=" at the end
      {"a=1;b", {"a=1", "b"}, {{"a", "1"}, {"b", ""}}},
      {"a;;", {"a", "", ""}, {{"a;;", ""}}},
      {"a;b=c", {"a", "b=c"}, {{"a;b", "c"}}},  // missing "=" before another item
      {"a;;b=c", {"a", "", "b=c"}, {{"a;;b", "c"}}},
      {"a=", {"a="}, {{"a", ""}}},
      {"=v", {"=v"}, {{"", "v"}}},
      {"a==b;c=d=e", {"a==b", "c=d=e"}, {{"a", "=b"}, {"c", "d=e"}}},        // the first "=" splits
      {" a = b ; c=d", {" a = b ", " c=d"}, {{" a ", " b "}, {" c", "d"}}},  // blanks stay
      {"a=1;a=2", {"a=1", "a=2"}, {{"a", "1"}, {"a", "2"}}},                 // repeated names, in order
  };
  for (const Case& c : cases) {
    // Names the text of a failing case, since one loop checks every row.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(items_of(c.text), c.items);
    EXPECT_EQ(options_of(c.text), c.options);
  }
}

TEST(OptionList, SplitsOneItemAtItsFirstEquals) {
  // Unlike read_options, split_option gives nothing for an item with no "=", including the empty
  // item.
  EXPECT_FALSE(split_option(""));
  EXPECT_FALSE(split_option("LPDAN_queue_name"));
  const std::optional<Option> option = split_option("LPDAN_queue_name=lp=1");
  ASSERT_TRUE(option);
  EXPECT_EQ(option->name, "LPDAN_queue_name");
  EXPECT_EQ(option->value, "lp=1");
  // "=" alone still yields an Option, with both its name and its value empty.
  EXPECT_EQ(split_option("=")->name, "");
  EXPECT_EQ(split_option("=")->value, "");
}

}  // namespace
}  // namespace platform::text
