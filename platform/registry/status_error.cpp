/*
 * Turns a registry Status into a std::error_code of its own category, whose message comes from
 * status_message() and which maps onto generic std::errc conditions for comparison.
 */
#include "platform/registry/status_error.h"

#include <string>

namespace platform::registry {
namespace {

class StatusCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "registry"; }
  std::string message(int value) const override { return status_message(static_cast<Status>(value)); }
  std::error_condition default_error_condition(int value) const noexcept override {
    switch (static_cast<Status>(value)) {
      case Status::NotFound: return std::errc::no_such_file_or_directory;
      case Status::AccessDenied:
      case Status::BadDatabase: return std::errc::permission_denied;
      default: return std::errc::io_error;
    }
  }
};

const StatusCategory kCategory;

}  // namespace

std::error_code status_error(Status status) {
  // Ok gives the empty code, so a check such as `if (ec)` reads success as no error.
  if (status == Status::Ok) return {};
  return {static_cast<int>(status), kCategory};
}

bool is_status_error(const std::error_code& ec) { return ec.category() == kCategory; }

}  // namespace platform::registry
