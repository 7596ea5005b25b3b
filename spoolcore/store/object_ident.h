#pragma once
// Object identifiers: unsigned 32-bit numbers, written as eight upper-case hexadecimal digits
// as the object's key name. New ones start at the current time and step by a pseudo-random
// amount until the key is unused; 0 and 0xFFFFFFFF are never given out.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "spoolcore/spoolcore.h"

namespace spoolcore {

// The key name read as a hexadecimal number: reading stops at the first character that is
// not a hexadecimal digit, no digit gives 0, and a number too large for 32 bits gives
// 0xFFFFFFFF.
std::uint32_t ident_of_key_name(std::string_view key_name);

// "%.8X".
std::string key_name_of_ident(std::uint32_t id);

// The usual linear congruential generator: state := state * 214013 + 2531011, step := bits
// 16 to 30 of the new state (0 to 32767). Never seeded: each thread starts at 1.
class IdentSteps {
 public:
  std::uint32_t next() {
    state_ = state_ * 214013u + 2531011u;
    return (state_ >> 16) & 0x7FFFu;
  }

 private:
  std::uint32_t state_ = 1;
};

// Steps from `start` until a candidate is neither 0 nor 0xFFFFFFFF and not taken.
std::uint32_t next_free_ident(std::uint32_t start, IdentSteps& steps, const std::function<bool(std::uint32_t)>& taken);

// A new identifier of the kind: now, stepped past every existing key of the kind in the
// user root. Nothing is reserved: the key is made when the caller saves the object.
std::uint32_t new_object_ident(ObjectKind kind);

}  // namespace spoolcore
