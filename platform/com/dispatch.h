#pragma once
// An object that a server publishes: its methods are called by dispatch id with text
// arguments, as a dual interface's callers do through IDispatch.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/hresult.h"

namespace platform::com {

class Dispatch {
 public:
  virtual ~Dispatch() = default;
  // DISP_E_MEMBERNOTFOUND for an unknown id, DISP_E_BADPARAMCOUNT for a wrong argument count.
  virtual HRESULT invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                         std::vector<std::string>& results) = 0;
};

// Makes one object per client; nullptr when it cannot (the client gets E_OUTOFMEMORY).
using ClassFactory = std::function<std::unique_ptr<Dispatch>()>;

}  // namespace platform::com
