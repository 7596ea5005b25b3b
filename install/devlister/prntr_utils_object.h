#pragma once
// The object of class cPrntrUtils (interface IcPrntrUtils): printer drivers and printers
// installed and removed. Methods by dispatch id, texts as they are, numbers in decimal; each
// method gives the failure of its work (also shown in a box), S_OK otherwise.

#include <cstdint>
#include <string>
#include <vector>

#include "install/devlister/prntr_utils_identity.h"
#include "platform/com/dispatch.h"

namespace devlister {

class PrntrUtilsObject final : public platform::com::Dispatch {
 public:
  [[nodiscard]] platform::com::HRESULT invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                                              std::vector<std::string>& results) override;
};

}  // namespace devlister
