#pragma once
// The object of class MonSetup (interface IMonSetup): monitors and ports installed and
// removed, and printers moved off a port. Methods by dispatch id, texts as they are, numbers in
// decimal; each method gives the failure of its work (also shown in a box), S_OK otherwise.

#include <cstdint>
#include <string>
#include <vector>

#include "install/portwright/mon_setup_identity.h"
#include "platform/com/dispatch.h"

namespace portwright {

class MonSetup final : public platform::com::Dispatch {
 public:
  [[nodiscard]] platform::com::HRESULT invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                                              std::vector<std::string>& results) override;
};

}  // namespace portwright
