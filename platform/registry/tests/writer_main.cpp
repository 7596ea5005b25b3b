// A second process for the registry tests.
//   registry_test_writer values KEY PREFIX COUNT   sets PREFIX-i (REG_DWORD i) and prints i
//                                                  on stdout once each write has returned
//   registry_test_writer counter KEY COUNT         adds 1 to the value "n" COUNT times, each
//                                                  time reading and writing in one transaction
//   registry_test_writer remake KEY NUMBER         deletes KEY with all below it and makes it
//                                                  again with the value "generation" = NUMBER
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry/registry.h"

namespace reg = platform::registry;

namespace {

int fail(const char* what, reg::Status status) {
  std::fprintf(stderr, "registry_test_writer: %s: %s\n", what, reg::status_message(status).c_str());
  return 2;
}

int write_values(const reg::RegKey& key, const std::string& prefix, long count) {
  for (long i = 0; i < count; ++i) {
    std::string name = prefix + "-" + std::to_string(i);
    if (auto status = key.set_dword(name, static_cast<std::uint32_t>(i)); status != reg::Status::Ok)
      return fail(name.c_str(), status);
    std::printf("%ld\n", i);
    std::fflush(stdout);
  }
  return 0;
}

int count_up(const reg::RegKey& key, long count) {
  for (long i = 0; i < count; ++i) {
    reg::Transaction transaction(key);
    if (transaction.status() != reg::Status::Ok) return fail("begin", transaction.status());
    std::uint32_t n = 0;
    if (auto status = key.get_dword("n", n); status != reg::Status::Ok && status != reg::Status::NotFound)
      return fail("read n", status);
    if (auto status = key.set_dword("n", n + 1); status != reg::Status::Ok) return fail("write n", status);
    if (auto status = transaction.commit(); status != reg::Status::Ok) return fail("commit", status);
  }
  return 0;
}

int remake(const char* path, long generation) {
  const auto parsed = reg::parse_key_path(path);
  if (!parsed) return 2;
  if (auto status = reg::delete_key_tree(parsed->first, parsed->second); status != reg::Status::Ok)
    return fail("delete", status);
  reg::RegKey key;
  if (auto status = reg::create_key(path, key); status != reg::Status::Ok) return fail("create", status);
  if (auto status = key.set_dword("generation", static_cast<std::uint32_t>(generation)); status != reg::Status::Ok)
    return fail("generation", status);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mode = argv[1];
  reg::RegKey key;
  if (auto status = reg::create_key(argv[2], key); status != reg::Status::Ok) return fail(argv[2], status);
  if (mode == "values" && argc == 5) return write_values(key, argv[3], std::atol(argv[4]));
  if (mode == "counter" && argc == 4) return count_up(key, std::atol(argv[3]));
  if (mode == "remake" && argc == 4) return remake(argv[2], std::atol(argv[3]));
  return 2;
}
