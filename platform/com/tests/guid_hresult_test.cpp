/*
 * Checks that Guid parses braced text in either case and prints it in upper case. It also checks
 * that any other shape is refused, and how HRESULTs map to messages, to hex text and from system
 * or Win32 errors.
 */
#include <gtest/gtest.h>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace platform::com {
namespace {

TEST(Guid, TextRoundTripInUpperCase) {
  auto guid = Guid::parse("{ff8fa34d-a478-11d2-b418-00a0c9e3cfc3}");
  ASSERT_TRUE(guid);
  EXPECT_EQ(guid->data1, 0xFF8FA34Du);
  EXPECT_EQ(guid->data2, 0xA478);
  EXPECT_EQ(guid->data4[7], 0xC3);
  EXPECT_EQ(guid->text(), "{FF8FA34D-A478-11D2-B418-00A0C9E3CFC3}");
}

// Refused shapes: empty, no braces, one digit short, a blank before the brace, a wrong separator,
// and a non-hex digit.
TEST(Guid, RejectsEveryOtherShape) {
  for (const char* text : {"", "FF8FA34D-A478-11D2-B418-00A0C9E3CFC3", "{FF8FA34D-A478-11D2-B418-00A0C9E3CFC}",
                           "{FF8FA34D-A478-11D2-B418-00A0C9E3CFC3 }", "{FF8FA34DXA478-11D2-B418-00A0C9E3CFC3}",
                           "{GF8FA34D-A478-11D2-B418-00A0C9E3CFC3}"})
    EXPECT_FALSE(Guid::parse(text)) << text;
}

TEST(HResult, ErrorMessages) {
  EXPECT_EQ(error_message(REGDB_E_CLASSNOTREG), "The class is not registered.");
  EXPECT_EQ(error_message(hresult_from_error(std::make_error_code(std::errc::permission_denied))), "Access denied.");
  EXPECT_EQ(hresult_from_error(std::make_error_code(std::errc::permission_denied)), E_ACCESSDENIED);
  EXPECT_EQ(error_message(make_hresult(0x80040205)), "IDispatch error #5");
  // A code without a known message falls back to "Unknown error" and its hex text.
  EXPECT_EQ(error_message(make_hresult(0x80991234)), "Unknown error 0x80991234");
  EXPECT_EQ(hex(E_ACCESSDENIED), "0x80070005");
  // A Win32 error of 0 maps to success.
  EXPECT_EQ(hresult_from_win32(0), S_OK);
}

}  // namespace
}  // namespace platform::com
