#pragma once
// An object that a server publishes: its methods are called by dispatch id with text
// arguments, as a dual interface's callers do through IDispatch.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/com/hresult.h"

namespace platform::com {

class Dispatch {
 public:
  virtual ~Dispatch() = default;
  // DISP_E_MEMBERNOTFOUND for an unknown id, DISP_E_BADPARAMCOUNT for a wrong argument count.
  [[nodiscard]] virtual HRESULT invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                                       std::vector<std::string>& results) = 0;
};

// The check every invoke makes first: a method's id is 1 up to the table's size, and it takes
// exactly argument_counts[dispid] arguments. S_OK when the call may go on.
[[nodiscard]] inline HRESULT check_dispatch_call(std::span<const std::size_t> argument_counts, std::uint32_t dispid,
                                                 std::size_t arguments) {
  if (dispid == 0 || dispid >= argument_counts.size()) return DISP_E_MEMBERNOTFOUND;
  if (arguments != argument_counts[dispid]) return DISP_E_BADPARAMCOUNT;
  return S_OK;
}

// Makes one object per client; nullptr when it cannot (the client gets E_OUTOFMEMORY).
using ClassFactory = std::function<std::unique_ptr<Dispatch>()>;

}  // namespace platform::com
