/*
 * Pins down the gen_funcs text helpers with expected values: decimal numbers that round halves to
 * even and fall back to zero, hexadecimal identifiers of at most eight digits read up to a comma,
 * lists of names each followed by eight number characters, and removal of control characters.
 */
#include <gtest/gtest.h>

#include "deskpane/gen_funcs/gen_funcs.h"

namespace deskpane {
namespace {

TEST(GenFuncs, NumbersRoundHalvesToEvenAndRefuseOtherText) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Halves go to the even neighbour (2.5 gives 2, 3.5 gives 4), exponents are accepted, leading
  // zeros stay decimal, and hex, "inf", empty text and values beyond 32 bits give 0.
  for (const Case& c : {Case{"2.5", 2}, Case{"3.5", 4}, Case{"12x", 0}, Case{" -7 ", -7}, Case{"1e3", 1000},
                        Case{"0x10", 0}, Case{"inf", 0}, Case{"", 0}, Case{"99999999999", 0}, Case{"00000012", 12}}) {
    EXPECT_EQ(str_to_int_or_zero(c.text), c.value) << c.text;
  }
}

TEST(GenFuncs, HexIdentifiersBeforeTheComma) {
  EXPECT_EQ(hex_ident_before_comma("0000001F"), 31u);
  EXPECT_EQ(hex_ident_before_comma("0000001F,rest"), 31u);
  EXPECT_EQ(hex_ident_before_comma("zz"), 0u);
  EXPECT_EQ(hex_ident_before_comma("FFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_EQ(hex_ident_before_comma("$1a"), 26u);
  EXPECT_EQ(hex_ident_before_comma("123456789"), 0u);  // more than eight digits
  std::uint32_t kept = 5;
  // When parsing fails, the output argument keeps its earlier value.
  EXPECT_FALSE(try_hex_to_int("g", kept));
  EXPECT_EQ(kept, 5u);
}

TEST(GenFuncs, NameNumberListsTakeEightCharactersAfterEachComma) {
  using List = std::vector<NameNumber>;
  // The character after the eight digits is skipped whatever it is, and the digits are read as
  // decimal, so "0000001A" gives 0.
  EXPECT_EQ(parse_name_number_list("x,00000007;y,12345678|"), (List{{"x", 7}, {"y", 12345678}}));
  EXPECT_EQ(parse_name_number_list("alpha,00000012,beta,00000034,"), (List{{"alpha", 12}, {"beta", 34}}));
  EXPECT_EQ(parse_name_number_list("x,0000001A,"), (List{{"x", 0}}));
  EXPECT_EQ(parse_name_number_list("no comma here"), List{});
  EXPECT_EQ(parse_name_number_list("a,1"), (List{{"a", 1}}));  // a short last item does not overrun
  EXPECT_EQ(split_name_number("abc"), (NameNumber{"abc", 0}));
  EXPECT_EQ(split_name_number(",5"), (NameNumber{"", 5}));
}

TEST(GenFuncs, ControlCharactersAreStrippedOthersStay) {
  // Only characters below space are removed; DEL and bytes above 0x7F stay.
  EXPECT_EQ(strip_control_chars("a\tb\rc\x7f\xe9"), "abc\x7f\xe9");
}

}  // namespace
}  // namespace deskpane
