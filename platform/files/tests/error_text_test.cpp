/*
 * Tests system_error_text: known numbers give the system's exact text, while -1 and 99999, which
 * have no error name, give nothing.
 */
#include "platform/files/error_text.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace platform::files {
namespace {

TEST(SystemErrorText, GivesTheSystemsTextForAKnownNumber) {
  EXPECT_EQ(system_error_text(ENOENT), "No such file or directory");
  EXPECT_EQ(system_error_text(EACCES), "Permission denied");
}

TEST(SystemErrorText, GivesNothingForAnUnknownNumber) {
  EXPECT_FALSE(system_error_text(-1).has_value());
  EXPECT_FALSE(system_error_text(99999).has_value());
}

}  // namespace
}  // namespace platform::files
