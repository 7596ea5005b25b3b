/*
 * Checks a value before it is stored: only REG_DWORD has a size rule, other known types take any
 * bytes, and a type outside the enum is reported as unknown.
 */
#include "platform/registry/value_check.h"

namespace platform::registry {

ValueCheck check_value(ValueType type, std::span<const std::byte> data) {
  switch (type) {
    case ValueType::None:
    case ValueType::Sz:
    case ValueType::ExpandSz:
    case ValueType::Binary:
    case ValueType::MultiSz: return ValueCheck::Ok;
    case ValueType::Dword: return data.size() == 4 ? ValueCheck::Ok : ValueCheck::WrongSize;
  }
  return ValueCheck::UnknownType;
}

}  // namespace platform::registry
