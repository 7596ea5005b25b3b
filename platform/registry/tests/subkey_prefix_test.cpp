// Subkeys by the beginning of their names: the same names and order as an enumeration
// filtered by that beginning, compared without regard to case. Subkeys made since a mark: the
// new ones only, whatever their names, also one made again under the name of a deleted one.
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/subkeys_made.h"
#include "platform/registry/tests/test_root.h"

namespace platform::registry {
namespace {

class SubkeyPrefixTest : public testing::StateRootTest {};

TEST_F(SubkeyPrefixTest, GivesTheMatchingSubkeysInEnumerationOrder) {
  RegKey base;
  ASSERT_EQ(create_key(RootKey::CurrentUser, "Software\\Prefix", base), Status::Ok);
  // The names differ only in case or share prefixes, so both case-insensitive matching and
  // ordering are tested.
  for (const char* name : {"beta", "Alpha", "ALPS2", "alpine", "al", "0000000A", "a", "0000000a.old", "Zeta"}) {
    RegKey child;
    ASSERT_EQ(base.create(name, child), Status::Ok) << name;
  }
  struct Case {
    const char* prefix;
    std::vector<std::string> names;
  } cases[] = {
      {"alp", {"Alpha", "alpine", "ALPS2"}},
      {"AL", {"al", "Alpha", "alpine", "ALPS2"}},
      {"0000000a", {"0000000A", "0000000a.old"}},
      {"z", {"Zeta"}},
      {"zz", {}},
      {"", {"0000000A", "0000000a.old", "a", "al", "Alpha", "alpine", "ALPS2", "beta", "Zeta"}},
  };
  for (const auto& c : cases) {
    // names starts non-empty, so the checks prove the call replaces the vector's contents rather
    // than appending to them.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(base.subkeys_with_prefix(c.prefix, names), Status::Ok) << c.prefix;
    EXPECT_EQ(names, c.names) << c.prefix;
  }
}

TEST_F(SubkeyPrefixTest, DeletedKeyIsReported) {
  RegKey base, gone;
  ASSERT_EQ(create_key(RootKey::CurrentUser, "Software\\Prefix", base), Status::Ok);
  ASSERT_EQ(base.create("gone", gone), Status::Ok);
  ASSERT_EQ(base.delete_subkey("gone"), Status::Ok);
  std::vector<std::string> names;
  // A handle to a deleted key gets KeyDeleted and no names.
  EXPECT_EQ(gone.subkeys_with_prefix("", names), Status::KeyDeleted);
  EXPECT_TRUE(names.empty());
}

TEST_F(SubkeyPrefixTest, SubkeysMadeSinceAMarkAreTheNewOnesOnly) {
  RegKey base, child, elsewhere;
  ASSERT_EQ(create_key(RootKey::CurrentUser, "Software\\Made", base), Status::Ok);
  for (const char* name : {"b", "a"}) ASSERT_EQ(base.create(name, child), Status::Ok);
  // mark is read and then advanced by each call. Starting from 0, the first call returns b and a
  // in the order they were made. A second call with the advanced mark returns nothing.
  std::int64_t mark = 0;
  std::vector<std::string> names;
  ASSERT_EQ(subkeys_made_after(base, mark, names), Status::Ok);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a"})) << "in the order they were made";
  ASSERT_EQ(subkeys_made_after(base, mark, names), Status::Ok);
  EXPECT_TRUE(names.empty());

  ASSERT_EQ(create_key(RootKey::CurrentUser, "Software\\Elsewhere\\x", elsewhere), Status::Ok);
  ASSERT_EQ(base.create("0", child), Status::Ok);
  ASSERT_EQ(base.delete_subkey("b"), Status::Ok);
  // Making "B" after deleting "b" counts as a new subkey. A subkey made under another key does not
  // show up here.
  ASSERT_EQ(base.create("B", child), Status::Ok);
  ASSERT_EQ(subkeys_made_after(base, mark, names), Status::Ok);
  EXPECT_EQ(names, (std::vector<std::string>{"0", "B"})) << "not the keys of another key";

  // Starting from kMarkOfNow, the call returns no names and sets the mark to the current one, so
  // now ends equal to mark.
  std::int64_t now = kMarkOfNow;
  ASSERT_EQ(subkeys_made_after(base, now, names), Status::Ok);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(now, mark) << "the mark of now gives no names";
  ASSERT_EQ(base.delete_subkey("a"), Status::Ok);
  ASSERT_EQ(base.delete_subkey("B"), Status::Ok);
  ASSERT_EQ(base.delete_subkey("0"), Status::Ok);
  // Once its subkeys are gone, deleting the empty name removes base itself, and the next call
  // reports KeyDeleted.
  ASSERT_EQ(base.delete_subkey(""), Status::Ok);
  EXPECT_EQ(subkeys_made_after(base, mark, names), Status::KeyDeleted);
}

}  // namespace
}  // namespace platform::registry
