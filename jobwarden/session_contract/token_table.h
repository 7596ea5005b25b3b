#pragma once
// Opaque tokens for the objects that thread messages name (hosts, spooler process records).
// A token is never reused, so a message that outlives its object finds nothing and is ignored.

#include <cstdint>
#include <unordered_map>

namespace jobwarden {

template <class T>
class TokenTable {
 public:
  std::uint32_t add(T& object) {
    const std::uint32_t token = next_++;
    live_.emplace(token, &object);
    return token;
  }
  void remove(std::uint32_t token) { live_.erase(token); }
  // The live object, or nullptr for an unknown or stale token.
  T* find(std::uint64_t token) const {
    auto it = live_.find(static_cast<std::uint32_t>(token));
    return token > 0xFFFFFFFFu || it == live_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::uint32_t, T*> live_;
  std::uint32_t next_ = 1;
};

}  // namespace jobwarden
