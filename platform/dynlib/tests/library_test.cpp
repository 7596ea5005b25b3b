/*
 * Tests Library with the sample plug-in and the C library: loading, typed lookups, the loader's
 * error text, moving, and unloading with the last owner.
 */
#include "platform/dynlib/library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace platform::dynlib {
namespace {

// RTLD_NOLOAD only asks whether the file is mapped, without loading it. The reference it adds is
// dropped at once, so the check leaves the count as it was.
bool is_loaded(const char* file) {
  void* handle = ::dlopen(file, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);
  return handle != nullptr;
}

TEST(Library, LoadsFindsTypedFunctionsAndUnloads) {
  // The plug-in must be unmapped at the start, or the check at the end of the test would prove
  // nothing.
  ASSERT_FALSE(is_loaded(SAMPLE_PLUGIN));
  {
    std::string error;
    auto library = Library::load(SAMPLE_PLUGIN, error);
    ASSERT_TRUE(library) << error;
    EXPECT_TRUE(is_loaded(SAMPLE_PLUGIN));

    auto add = library->function<int(int, int)>("sample_add");
    ASSERT_TRUE(add);
    EXPECT_EQ((*add)(2, 40), 42);
    auto loads = library->function<int()>("sample_loads");
    ASSERT_TRUE(loads);
    // The plug-in's counter rises in a static constructor, so 1 shows that its initialisation ran
    // once for this load.
    EXPECT_EQ((*loads)(), 1);  // its initialisation ran once

    EXPECT_FALSE(library->function<int()>("sample_missing", &error));
    EXPECT_NE(error.find("sample_missing"), std::string::npos) << error;
    EXPECT_FALSE(library->function<int()>("", &error));

    // A move passes the handle on without another dlopen, so the end of the scope makes one
    // dlclose and leaves the library unmapped.
    Library moved = std::move(*library);  // still loaded, once
    EXPECT_TRUE(moved.function<int()>("sample_loads"));
  }
  EXPECT_FALSE(is_loaded(SAMPLE_PLUGIN));  // unloaded with the last owner
}

TEST(Library, MissingOrBrokenLibraryGivesTheLoadersText) {
  std::string error;
  EXPECT_FALSE(Library::load("/no/such/libnothing.so", error));
  EXPECT_NE(error.find("/no/such/libnothing.so"), std::string::npos) << error;
  // A name without "/" goes through the loader's search, which finds nothing here and still leaves
  // an error text.
  EXPECT_FALSE(Library::load("libpellanor-not-installed.so", error));  // searched, not found
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(Library::load("/etc/passwd", error));  // not a library
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(Library::load("", error));
}

TEST(Library, PlainNameIsSearchedAlongTheLibraryPath) {
  std::string error;
  // "libc.so.6" has no "/", so this succeeds only through the library path search.
  auto libc = Library::load("libc.so.6", error);
  ASSERT_TRUE(libc) << error;
  auto length = libc->function<std::size_t(const char*)>("strlen");
  ASSERT_TRUE(length);
  EXPECT_EQ((*length)("abc"), 3u);
}

}  // namespace
}  // namespace platform::dynlib
