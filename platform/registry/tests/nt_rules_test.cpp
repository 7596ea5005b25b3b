// The rules of the registry that callers rely on, one row per rule, and transactions.
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "platform/identity/sid.h"
#include "platform/registry/registry.h"
#include "platform/registry/tests/test_root.h"

namespace platform::registry {
namespace {

using testing::bytes_of;
using testing::text_of;

// Adds nothing of its own, so every test here runs on the state root that StateRootTest sets up.
class NtRulesTest : public testing::StateRootTest {};

// Walks indexes from 0 until enum_key stops returning Ok. The stop must be NoMoreItems, so an
// error partway, such as KeyDeleted, fails the test instead of passing as a short list. Names come
// back in enumeration order, which several rules compare exactly.
std::vector<std::string> subkeys(const RegKey& key) {
  std::vector<std::string> names;
  std::string name;
  Status status;
  for (std::uint32_t i = 0; (status = key.enum_key(i, name)) == Status::Ok; ++i) names.push_back(name);
  EXPECT_EQ(status, Status::NoMoreItems);
  return names;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT needs a void function. On failure the
// caller still gets a key and its later checks fail. Calling it on an existing path opens that
// key, as the Queues step in the first rule relies on.
RegKey make(const RegKey& base, std::string_view path) {
  RegKey key;
  EXPECT_EQ(base.create(path, key), Status::Ok) << path;
  return key;
}

// One row: a label, and a check that gets its own empty base key.
struct Rule {
  const char* name;
  std::function<void(const RegKey& base)> check;
};

// Each row's name also becomes a key name under Software\Test, so rows never share keys. A name
// must therefore stay a valid key name: no backslash and at most 255 characters.
const Rule kRules[] = {
    {"key names are case-insensitive and keep their case",
     [](const RegKey& base) {
       make(base, "Queues\\MixedCase");
       RegKey key;
       // The lookup folds case, but path() gives back the case stored at creation.
       EXPECT_EQ(base.open("QUEUES\\mixedcase", Access::Read, key), Status::Ok);
       EXPECT_EQ(key.path(), base.path() + "\\Queues\\MixedCase");
       bool created = true;
       // Creating in a third spelling finds the same key and reports created false. The
       // enumeration below proves no second key was added.
       EXPECT_EQ(base.create("queues\\MIXEDCASE", key, &created), Status::Ok);
       EXPECT_FALSE(created);
       RegKey queues = make(base, "Queues");
       EXPECT_EQ(subkeys(queues), std::vector<std::string>{"MixedCase"});
     }},
    {"value names are case-insensitive and keep their first case",
     [](const RegKey& base) {
       RegKey key = make(base, "Values");
       EXPECT_EQ(key.set_dword("CopyCount", 1), Status::Ok);
       // Overwrites the same value. Its first spelling stays, and index 1 is already past the end,
       // so only one value exists.
       EXPECT_EQ(key.set_dword("COPYCOUNT", 2), Status::Ok);
       std::uint32_t number = 0;
       EXPECT_EQ(key.get_dword("copycount", number), Status::Ok);
       EXPECT_EQ(number, 2u);
       std::string name;
       EXPECT_EQ(key.enum_value(0, name), Status::Ok);
       EXPECT_EQ(name, "CopyCount");
       EXPECT_EQ(key.enum_value(1, name), Status::NoMoreItems);
     }},
    {"non-ASCII names fold and come back byte for byte",
     [](const RegKey& base) {
       make(base, "Drucker Büro Ærø Щука");
       RegKey key;
       // Folding covers letters outside ASCII (ü and Ü, Æ and æ, Щ and щ); enumeration gives back
       // the bytes as created.
       EXPECT_EQ(base.open("DRUCKER BÜRO æRØ щУКА", Access::Read, key), Status::Ok);
       EXPECT_EQ(subkeys(base), std::vector<std::string>{"Drucker Büro Ærø Щука"});
     }},
    {"subkeys enumerate in case-insensitive order, the same on every pass",
     [](const RegKey& base) {
       for (const char* name : {"b", "_x", "A", "c", "B2", "a1"}) make(base, name);
       // Upper-case order: "_" (0x5F) sorts after the letters, as it does on NT.
       std::vector<std::string> expected{"A", "a1", "b", "B2", "c", "_x"};
       EXPECT_EQ(subkeys(base), expected);
       EXPECT_EQ(subkeys(base), expected);
       std::uint32_t count = 0;
       EXPECT_EQ(base.subkey_count(count), Status::Ok);
       EXPECT_EQ(count, 6u);
     }},
    {"creating a key creates its missing parents",
     [](const RegKey& base) {
       RegKey key;
       bool created = false;
       // Neither a nor a\b exists beforehand. created reports the leaf, and the open below shows
       // the parents were made too.
       EXPECT_EQ(base.create("a\\b\\c", key, &created), Status::Ok);
       EXPECT_TRUE(created);
       EXPECT_EQ(key.path(), base.path() + "\\a\\b\\c");
       EXPECT_EQ(base.open("a\\b", Access::Read, key), Status::Ok);
       // create_new on an existing key fails with AccessDenied, not with a status of its own,
       // while a new sibling succeeds.
       EXPECT_EQ(base.create_new("a\\b\\c", key), Status::AccessDenied);
       EXPECT_EQ(base.create_new("a\\b\\d", key), Status::Ok);
     }},
    {"deleting a key with subkeys or a missing key fails",
     [](const RegKey& base) {
       make(base, "a\\b");
       // A key that still has a subkey is refused. Once a\b is gone, "A" deletes
       // case-insensitively.
       EXPECT_EQ(base.delete_subkey("a"), Status::AccessDenied);
       EXPECT_EQ(base.delete_subkey("missing"), Status::NotFound);
       EXPECT_EQ(base.delete_subkey("a\\b"), Status::Ok);
       EXPECT_EQ(base.delete_subkey("a\\b"), Status::NotFound);
       EXPECT_EQ(base.delete_subkey("A"), Status::Ok);
       EXPECT_TRUE(subkeys(base).empty());
     }},
    {"a deleted tree takes its values and subkeys",
     [](const RegKey& base) {
       RegKey deep = make(base, "t\\u\\v");
       EXPECT_EQ(deep.set_dword("x", 1), Status::Ok);
       EXPECT_EQ(base.delete_tree("t"), Status::Ok);
       RegKey again = make(base, "t\\u\\v");
       // Starts at 9 so that a call which left count untouched would fail. The recreated path is a
       // fresh key with no values.
       std::uint32_t count = 9;
       EXPECT_EQ(again.value_count(count), Status::Ok);
       EXPECT_EQ(count, 0u);
     }},
    {"a short buffer gives MoreData with the size needed",
     [](const RegKey& base) {
       RegKey key = make(base, "k");
       EXPECT_EQ(key.set_string("Name", "hello"), Status::Ok);
       std::vector<std::byte> buffer(3);
       ValueInfo info;
       EXPECT_EQ(key.query_value("Name", info, buffer), Status::MoreData);
       // "hello" is held as 6 bytes with its NUL. The 3-byte buffer gets MoreData and info.size
       // reports 6, which the resize below then uses.
       EXPECT_EQ(info.size, 6u);
       buffer.resize(info.size);
       EXPECT_EQ(key.query_value("Name", info, buffer), Status::Ok);
       EXPECT_EQ(text_of(buffer), std::string("hello\0", 6));
     }},
    {"a text stored without its NUL reads back with one",
     [](const RegKey& base) {
       RegKey key = make(base, "k");
       EXPECT_EQ(key.set_value("Raw", ValueType::Sz, bytes_of("abc")), Status::Ok);
       ValueInfo info;
       EXPECT_EQ(key.query_value("Raw", info), Status::Ok);
       // Three bytes were stored with no NUL, yet the size read is 4 and the bytes read end in
       // one. get_string below drops it again, giving "abc".
       EXPECT_EQ(info.size, 4u);
       std::vector<std::byte> buffer(3);
       EXPECT_EQ(key.query_value("Raw", info, buffer), Status::MoreData);
       buffer.resize(4);
       EXPECT_EQ(key.query_value("Raw", info, buffer), Status::Ok);
       EXPECT_EQ(text_of(buffer), std::string("abc\0", 4));
       EXPECT_EQ(key.set_value("Empty", ValueType::Sz, {}), Status::Ok);
       Value value;
       EXPECT_EQ(key.get_value("Empty", value), Status::Ok);
       // Even an empty Sz reads back as a single NUL byte.
       EXPECT_EQ(text_of(value.data), std::string("\0", 1));
       std::string text;
       EXPECT_EQ(key.get_string("Raw", text), Status::Ok);
       EXPECT_EQ(text, "abc");
     }},
    {"the default value has the empty name",
     [](const RegKey& base) {
       RegKey key = make(base, "k");
       EXPECT_EQ(key.set_dword("Zed", 1), Status::Ok);
       EXPECT_EQ(key.set_string("", "the name"), Status::Ok);
       // Starts as "x" so the check shows enum_value wrote the name. Index 0 is the default value
       // even though Zed was set first.
       std::string name = "x";
       EXPECT_EQ(key.enum_value(0, name), Status::Ok);
       EXPECT_EQ(name, "");
       std::string text;
       EXPECT_EQ(key.get_string("", text), Status::Ok);
       EXPECT_EQ(text, "the name");
       EXPECT_EQ(key.delete_value(""), Status::Ok);
       EXPECT_EQ(key.get_string("", text), Status::NotFound);
       // A second delete of the default finds nothing, just as for a named value.
       EXPECT_EQ(key.delete_value(""), Status::NotFound);
     }},
    {"a query reports type and size of every type",
     [](const RegKey& base) {
       RegKey key = make(base, "k");
       // Two strings and a final empty one: a, NUL, bc, NUL, NUL, giving 6 bytes.
       const std::vector<std::byte> multi = bytes_of(std::string("a\0bc\0\0", 6));
       EXPECT_EQ(key.set_dword("D", 7), Status::Ok);
       EXPECT_EQ(key.set_value("B", ValueType::Binary, {}), Status::Ok);
       EXPECT_EQ(key.set_value("M", ValueType::MultiSz, multi), Status::Ok);
       EXPECT_EQ(key.set_string("E", "%HOME%", ValueType::ExpandSz), Status::Ok);
       struct Expect {
         const char* name;
         ValueType type;
         std::uint32_t size;
       };
       // The expected sizes: a DWORD is 4, empty binary stays 0 with no NUL added, MultiSz keeps
       // its 6, and "%HOME%" is 6 characters plus NUL, so 7.
       for (Expect e : {Expect{"D", ValueType::Dword, 4}, Expect{"B", ValueType::Binary, 0},
                        Expect{"M", ValueType::MultiSz, 6}, Expect{"E", ValueType::ExpandSz, 7}}) {
         ValueInfo info;
         EXPECT_EQ(key.query_value(e.name, info), Status::Ok) << e.name;
         EXPECT_EQ(info.type, e.type) << e.name;
         EXPECT_EQ(info.size, e.size) << e.name;
       }
       ValueInfo info;
       EXPECT_EQ(key.query_value("missing", info), Status::NotFound);
     }},
    {"typed reads and writes refuse the wrong type",
     [](const RegKey& base) {
       RegKey key = make(base, "k");
       EXPECT_EQ(key.set_string("S", "1"), Status::Ok);
       EXPECT_EQ(key.set_dword("D", 1), Status::Ok);
       std::uint32_t number = 0;
       std::string text;
       // Typed reads of the other type fail with InvalidParameter rather than converting.
       EXPECT_EQ(key.get_dword("S", number), Status::InvalidParameter);
       EXPECT_EQ(key.get_string("D", text), Status::InvalidParameter);
       // Three bytes are refused for a DWORD, which is 4, and an unknown type number is refused
       // outright.
       EXPECT_EQ(key.set_value("D3", ValueType::Dword, bytes_of("abc")), Status::InvalidParameter);
       EXPECT_EQ(key.set_value("T", static_cast<ValueType>(99), {}), Status::InvalidParameter);
     }},
    {"a read handle refuses every write",
     [](const RegKey& base) {
       make(base, "k\\sub");
       RegKey key;
       ASSERT_EQ(base.open("k", Access::Read, key), Status::Ok);
       RegKey out;
       EXPECT_EQ(key.set_dword("x", 1), Status::AccessDenied);
       EXPECT_EQ(key.delete_value("x"), Status::AccessDenied);
       EXPECT_EQ(key.create("new", out), Status::AccessDenied);
       EXPECT_EQ(key.delete_subkey("sub"), Status::AccessDenied);
       // An empty path deletes the handle's own tree, and that too is refused. The enumeration
       // after it shows sub survived every refused call.
       EXPECT_EQ(key.delete_tree(""), Status::AccessDenied);
       EXPECT_EQ(subkeys(key), std::vector<std::string>{"sub"});
     }},
    {"a handle of a deleted key reports KeyDeleted",
     [](const RegKey& base) {
       RegKey key = make(base, "gone");
       EXPECT_EQ(base.delete_subkey("gone"), Status::Ok);
       // The handle follows the key it was opened on, not its path. The new "gone" does not revive
       // it, so every call below must report KeyDeleted.
       make(base, "gone");  // a new key of the same name is another key
       std::string text;
       RegKey out;
       std::string name;
       EXPECT_EQ(key.get_string("x", text), Status::KeyDeleted);
       EXPECT_EQ(key.set_dword("x", 1), Status::KeyDeleted);
       EXPECT_EQ(key.enum_key(0, name), Status::KeyDeleted);
       EXPECT_EQ(key.enum_value(0, name), Status::KeyDeleted);
       EXPECT_EQ(key.create("child", out), Status::KeyDeleted);
       EXPECT_EQ(key.open("", Access::Read, out), Status::KeyDeleted);
     }},
    {"bad names are refused",
     [](const RegKey& base) {
       RegKey out;
       // A double backslash makes an empty segment; 256 characters is one past the accepted 255; a
       // newline is refused.
       EXPECT_EQ(base.create("a\\\\b", out), Status::InvalidParameter);
       EXPECT_EQ(base.create(std::string(256, 'n'), out), Status::InvalidParameter);
       EXPECT_EQ(base.create(std::string(255, 'n'), out), Status::Ok);
       EXPECT_EQ(base.create("line\nbreak", out), Status::InvalidParameter);
       // A trailing backslash is accepted and dropped, so the path has no empty last segment.
       EXPECT_EQ(base.create("trailing\\", out), Status::Ok);
       EXPECT_EQ(out.path(), base.path() + "\\trailing");
     }},
};

// An ASSERT inside a check returns only from that check's lambda, so the later rules still run.
// SCOPED_TRACE labels each failure with its rule.
TEST_F(NtRulesTest, EachRuleHolds) {
  for (const Rule& rule : kRules) {
    SCOPED_TRACE(rule.name);
    RegKey base;
    ASSERT_EQ(create_key(RootKey::CurrentUser, std::string("Software\\Test\\") + rule.name, base), Status::Ok);
    rule.check(base);
  }
}

// Reads inside a snapshot take other paths (values kept per key, or for all subkeys at once);
// they must read the same.
TEST_F(NtRulesTest, ReadsInsideASnapshotGiveTheSameAnswers) {
  RegKey base;
  ASSERT_EQ(create_key(RootKey::CurrentUser, "Software\\Snap", base), Status::Ok);
  RegKey key;
  ASSERT_EQ(base.create("Job", key), Status::Ok);
  ASSERT_EQ(key.set_value("Raw", ValueType::Sz, bytes_of("abc")), Status::Ok);
  ASSERT_EQ(key.set_dword("Count", 3), Status::Ok);
  ASSERT_EQ(key.set_string("", "default"), Status::Ok);
  // Made and deleted at once, so key is now a handle of a deleted key, read in observe's last
  // step.
  ASSERT_EQ(base.create("Gone", key), Status::Ok);
  ASSERT_EQ(base.delete_subkey("Gone"), Status::Ok);
  RegKey job;
  ASSERT_EQ(base.open("Job", Access::Read, job), Status::Ok);

  // Turns every answer into text: subkeys with their open status and path, a missing nested path,
  // values with data, a short-buffer read, an absent value and the deleted-key handle. A run
  // inside a snapshot can then be compared with one outside as a whole vector.
  auto observe = [&] {
    std::vector<std::string> seen;
    std::string name;
    Value value;
    for (std::uint32_t i = 0; base.enum_key(i, name) == Status::Ok; ++i) {
      RegKey sub;
      seen.push_back(name + ":" + std::to_string(static_cast<int>(base.open(name, Access::Read, sub))));
      seen.push_back("path " + sub.path());
    }
    RegKey missing;
    // The parent is found by folded case while the child is missing, so this tests a miss deep in
    // a path.
    seen.push_back("missing " + std::to_string(static_cast<int>(base.open("JOB\\nope", Access::Read, missing))));
    for (std::uint32_t i = 0; job.enum_value(i, name, &value) == Status::Ok; ++i)
      seen.push_back(name + "=" + testing::text_of(value.data));
    ValueInfo info;
    std::vector<std::byte> small(2);
    // Two bytes against "abc" plus NUL should give MoreData with size 4 on every path.
    seen.push_back("short " + std::to_string(static_cast<int>(job.query_value("raw", info, small))) + " " +
                   std::to_string(info.size));
    seen.push_back("absent " + std::to_string(static_cast<int>(job.query_value("absent", info))));
    seen.push_back("deleted " + std::to_string(static_cast<int>(key.query_value("x", info))));
    return seen;
  };
  const std::vector<std::string> outside = observe();
  {
    Snapshot snapshot(base);
    ASSERT_EQ(snapshot.status(), Status::Ok);
    // The second pass inside the same snapshot may be served from what the first pass kept, so
    // both passes must match.
    EXPECT_EQ(observe(), outside);
    EXPECT_EQ(observe(), outside);
  }
  ASSERT_EQ(base.create("Empty", key), Status::Ok);
  // From here key is the handle of Many, so observe's last entry now queries Many rather than the
  // deleted key. Both observations below see the same thing.
  ASSERT_EQ(base.create("Many", key), Status::Ok);
  for (int i = 0; i < 70; ++i) ASSERT_EQ(key.set_dword("v" + std::to_string(i), i), Status::Ok);
  const std::vector<std::string> with_more = observe();
  // Stays open to the end of the test, so every read after keep_subkey_values, including those
  // through key and empty, goes through it.
  Snapshot snapshot(base);
  ASSERT_EQ(base.keep_subkey_values(), Status::Ok);
  EXPECT_EQ(observe(), with_more);
  std::uint32_t many = 0;
  // "V69" finds "v69" by folding. Index 70 is one past the values v0 to v69.
  ASSERT_EQ(key.get_dword("V69", many), Status::Ok);
  EXPECT_EQ(many, 69u);
  std::string name;
  EXPECT_EQ(key.enum_value(70, name), Status::NoMoreItems);
  RegKey empty;
  ASSERT_EQ(base.open("Empty", Access::Read, empty), Status::Ok);
  ValueInfo info;
  // A key with no values must still answer NotFound and NoMoreItems while values are kept for all
  // subkeys.
  EXPECT_EQ(empty.query_value("x", info), Status::NotFound);
  EXPECT_EQ(empty.enum_value(0, name), Status::NoMoreItems);
}

TEST_F(NtRulesTest, RootKeysNameTheirHives) {
  RegKey classes;
  ASSERT_EQ(create_key(RootKey::ClassesRoot, "CLSID\\{1}", classes), Status::Ok);
  EXPECT_EQ(classes.path(), "HKEY_CLASSES_ROOT\\CLSID\\{1}");
  RegKey machine;
  // A key made under ClassesRoot is found in lower case under LocalMachine software\classes.
  EXPECT_EQ(open_key(RootKey::LocalMachine, "software\\classes\\clsid\\{1}", Access::Read, machine), Status::Ok);

  const std::string sid = identity::sid_of_uid(geteuid());
  RegKey mine;
  ASSERT_EQ(create_key(RootKey::CurrentUser, "Software\\Mine", mine), Status::Ok);
  RegKey same;
  // CurrentUser is reached under HKEY_USERS by the SID of the effective uid. The short HKU prefix
  // is accepted, and the path reports the full root name.
  EXPECT_EQ(open_key("HKU\\" + sid + "\\Software\\Mine", Access::Read, same), Status::Ok);
  EXPECT_EQ(same.path(), "HKEY_USERS\\" + sid + "\\Software\\Mine");

  RegKey users;
  ASSERT_EQ(open_key(RootKey::Users, "", Access::Read, users), Status::Ok);
  std::string name;
  // Exactly one hive is listed, the caller's own, in this state root.
  EXPECT_EQ(users.enum_key(0, name), Status::Ok);
  EXPECT_EQ(name, sid);
  EXPECT_EQ(users.enum_key(1, name), Status::NoMoreItems);
  // A hive's root key cannot be deleted, whether a user's or the machine's.
  EXPECT_EQ(delete_key(RootKey::Users, sid), Status::AccessDenied);
  EXPECT_EQ(delete_key(RootKey::LocalMachine, ""), Status::AccessDenied);
  EXPECT_EQ(open_key("HKEY_NOWHERE\\x", Access::Read, same), Status::InvalidParameter);
}

TEST_F(NtRulesTest, NestedTransactionsJoinAndRollBackTheirOwnPart) {
  RegKey key;
  ASSERT_EQ(create_key(RootKey::CurrentUser, "Software\\T", key), Status::Ok);
  {
    // Inner transactions join the outer one. Only outer.commit makes their writes last, and an
    // inner one dropped without commit undoes just its own writes.
    Transaction outer(key);
    ASSERT_EQ(outer.status(), Status::Ok);
    EXPECT_EQ(key.set_dword("outer", 1), Status::Ok);
    {
      Transaction inner(key);
      ASSERT_EQ(inner.status(), Status::Ok);
      EXPECT_EQ(key.set_dword("inner-dropped", 1), Status::Ok);
    }
    {
      Transaction inner(key);
      EXPECT_EQ(key.set_dword("inner-kept", 1), Status::Ok);
      EXPECT_EQ(inner.commit(), Status::Ok);
    }
    EXPECT_EQ(outer.commit(), Status::Ok);
  }
  std::uint32_t number = 0;
  EXPECT_EQ(key.get_dword("outer", number), Status::Ok);
  EXPECT_EQ(key.get_dword("inner-kept", number), Status::Ok);
  EXPECT_EQ(key.get_dword("inner-dropped", number), Status::NotFound);
  {
    // Leaving scope without commit rolls back, so "outer" is still 1 below.
    Transaction dropped(key);
    EXPECT_EQ(key.set_dword("outer", 2), Status::Ok);
  }
  EXPECT_EQ(key.get_dword("outer", number), Status::Ok);
  EXPECT_EQ(number, 1u);
}

// Opening a key again finds what the hive holds now: never a key deleted since, nor one made
// in a change that was rolled back (its id goes to the next key made).
TEST_F(NtRulesTest, KeysOpenedAgainAfterDeletesAndRollBacksAreTheKeysOfNow) {
  RegKey base;
  ASSERT_EQ(create_key(RootKey::CurrentUser, "Software\\T", base), Status::Ok);
  // Returns only the status; the key is thrown away.
  auto opens = [&](std::string_view path) {
    RegKey key;
    return base.open(path, Access::All, key);
  };
  // Without nesting, outer is dropped uncommitted. With nesting, inner is dropped, and the outer
  // commit carries nothing of Made. Either way Made must vanish.
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "in a nested transaction" : "in a transaction");
    {
      Transaction outer(base);
      std::optional<Transaction> inner;
      if (nested) inner.emplace(base);
      RegKey made;
      ASSERT_EQ(base.create("Made\\Inner", made), Status::Ok);
      EXPECT_EQ(opens("Made\\Inner"), Status::Ok);
      EXPECT_EQ(opens("Made"), Status::Ok);
      if (nested) {
        inner.reset();
        EXPECT_EQ(outer.commit(), Status::Ok);
      }
    }
    RegKey other;
    // Made after the rollback and able to take a freed id. The Made lookups below must still fail,
    // and deleting Other lets the second pass start alike.
    ASSERT_EQ(base.create("Other\\Inner", other), Status::Ok);
    EXPECT_EQ(opens("Made\\Inner"), Status::NotFound);
    EXPECT_EQ(opens("Made"), Status::NotFound);
    ASSERT_EQ(base.delete_tree("Other"), Status::Ok);
  }

  RegKey first;
  ASSERT_EQ(base.create("Job\\Entry", first), Status::Ok);
  ASSERT_EQ(first.set_dword("first", 1), Status::Ok);
  EXPECT_EQ(opens("Job\\Entry"), Status::Ok);
  ASSERT_EQ(base.delete_tree("Job"), Status::Ok);
  EXPECT_EQ(opens("Job\\Entry"), Status::NotFound);
  RegKey second;
  ASSERT_EQ(base.create("Job\\Entry", second), Status::Ok);
  RegKey reopened;
  // Reopening finds the new key. A write through it shows up in second, while first stays a handle
  // of the deleted key.
  ASSERT_EQ(base.open("Job\\Entry", Access::All, reopened), Status::Ok);
  EXPECT_EQ(reopened.set_dword("second", 2), Status::Ok);
  std::uint32_t number = 0;
  EXPECT_EQ(second.get_dword("second", number), Status::Ok);
  EXPECT_EQ(first.get_dword("first", number), Status::KeyDeleted);
}

TEST_F(NtRulesTest, ThreadsOfOneProcessLoseNoUpdateInsideTransactions) {
  RegKey key;
  ASSERT_EQ(create_key(RootKey::CurrentUser, "Software\\Counter", key), Status::Ok);
  ASSERT_EQ(key.set_dword("n", 0), Status::Ok);
  constexpr int kThreads = 4, kSteps = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // kThreads and kSteps are constexpr, so the lambda uses them without a capture. An ASSERT here
    // ends only this thread.
    threads.emplace_back([] {
      RegKey mine;  // each thread with its own handle of the shared hive
      ASSERT_EQ(open_key(RootKey::CurrentUser, "Software\\Counter", Access::All, mine), Status::Ok);
      for (int i = 0; i < kSteps; ++i) {
        Transaction transaction(mine);
        ASSERT_EQ(transaction.status(), Status::Ok);
        std::uint32_t n = 0;
        ASSERT_EQ(mine.get_dword("n", n), Status::Ok);
        // Yielding between the read and the write widens the window in which another thread could
        // interleave.
        std::this_thread::yield();
        ASSERT_EQ(mine.set_dword("n", n + 1), Status::Ok);
        ASSERT_EQ(transaction.commit(), Status::Ok);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::uint32_t n = 0;
  EXPECT_EQ(key.get_dword("n", n), Status::Ok);
  // Only 400 shows that no increment was lost, meaning the transactions kept each
  // read-modify-write whole.
  EXPECT_EQ(n, static_cast<std::uint32_t>(kThreads * kSteps));
}

}  // namespace
}  // namespace platform::registry
