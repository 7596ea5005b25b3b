/*
 * Checks that shown_input returns input of up to 200 characters as it is, and cuts longer input to
 * 200 characters followed by "...", never inside a character of several bytes.
 */
#include "platform/files/shown_input.h"

#include <gtest/gtest.h>

namespace platform::files {
namespace {

TEST(ShownInput, KeepsUpTo200CharactersAndCutsLongerInputAtACharacter) {
  const std::string ascii200(200, 'a');
  std::string umlauts200;
  for (int i = 0; i < 200; ++i) umlauts200 += "\xC3\xA4";  // two bytes each
  const struct {
    std::string input;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"Office", "Office"},
      {ascii200, ascii200},
      {ascii200 + "b", ascii200 + "..."},
      {std::string(10000, 'x'), std::string(200, 'x') + "..."},
      {umlauts200, umlauts200},
      {umlauts200 + "\xC3\xA4", umlauts200 + "..."},
      {std::string(199, 'a') + "\xE2\x82\xAC" + "tail", std::string(199, 'a') + "\xE2\x82\xAC" + "..."},
  };
  // The size in bytes is printed rather than the input, which may be 10000 characters long.
  for (const auto& c : cases) EXPECT_EQ(shown_input(c.input), c.shown) << c.input.size() << " bytes";
}

}  // namespace
}  // namespace platform::files
