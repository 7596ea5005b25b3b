// pellanor-regsvr: registers an in-process server library through its own DllRegisterServer
// entry point, or with -u removes its registration through DllUnregisterServer, as a set-up
// does. The library is named by its absolute path, which it registers as its own: it is
// loaded by that path, and as root only when it and every folder above it are root's alone:
// then it is opened once, through its real path with no link on the way, and the file that
// was checked is the file loaded.
// Exit codes: 0 done, 1 failure (the reason on stderr), 2 usage error.

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/com/hresult.h"
#include "platform/com/inprocess.h"
#include "platform/dynlib/library.h"
#include "platform/dynlib/roots_library.h"
#include "platform/identity/credentials.h"

namespace {

namespace com = platform::com;

constexpr const char* kUsage = "Usage: pellanor-regsvr [-u] /path/to/library.so\n";

int fail(const std::string& library, const std::string& reason) {
  std::fprintf(stderr, "pellanor-regsvr: %s: %s\n", library.c_str(), reason.c_str());
  return 1;
}

int call_entry(const std::filesystem::path& library, const char* entry_name) {
  std::string error;
  auto loaded = platform::identity::effective_uid() == 0 ? platform::dynlib::load_roots_library(library, error)
                                                         : platform::dynlib::Library::load(library.string(), error);
  if (!loaded) return fail(library.string(), error);
  auto entry = loaded->function<com::InprocessCall>(entry_name, &error);
  if (!entry) return fail(library.string(), std::string("no entry point ") + entry_name + ": " + error);
  const com::HRESULT hr = (**entry)();
  if (com::failed(hr))
    return fail(library.string(),
                std::string(entry_name) + " failed: " + com::error_message(hr) + " (" + com::hex(hr) + ")");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool unregister = argc == 3 && std::string(argv[1]) == "-u";
  if (argc != (unregister ? 3 : 2) || std::string(argv[argc - 1]).empty() || argv[argc - 1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::filesystem::path library = argv[argc - 1];
  if (!library.is_absolute()) return fail(library.string(), "give the library's absolute path");
  return call_entry(library, unregister ? com::kUnregisterServer : com::kRegisterServer);
}
