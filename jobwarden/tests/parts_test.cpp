#include <gtest/gtest.h>

#include "jobwarden/scheduling/attribute_list.h"
#include "jobwarden/scheduling/backoff.h"

namespace jobwarden {
namespace {

TEST(AttributeList, ParsesItemsSeparatorsAndBareNames) {
  CAttributeList list;
  list.Parse("LPDAN_queue_name=lp;;AN_print_banner");
  ASSERT_EQ(list.pairs().size(), 2u);
  EXPECT_EQ(list.Find("LPDAN_queue_name")->value, "lp");
  EXPECT_EQ(list.Find("AN_print_banner")->value, "");
  EXPECT_EQ(list.Find("lpdan_queue_name"), nullptr);  // names are case-sensitive
}

}  // namespace
}  // namespace jobwarden
