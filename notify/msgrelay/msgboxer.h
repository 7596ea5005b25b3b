#pragma once
// The class MsgBoxer: its one method, MessageBox, shows a text in a modal box captioned
// "Pellanor Notification" and returns once the user has closed it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "program_frame/server_frame.h"

namespace msgrelay {

inline constexpr char kCaption[] = "Pellanor Notification";
inline constexpr std::uint32_t kMessageBoxDispId = 1;

platform::com::Guid msgboxer_clsid();
platform::com::Guid imsgboxer_iid();

class MsgBoxer final : public platform::com::Dispatch {
 public:
  // Shows the text (an empty one shows an empty box) through the process's message-box
  // provider; always S_OK.
  [[nodiscard]] platform::com::HRESULT MessageBox(const std::string& text);

  [[nodiscard]] platform::com::HRESULT invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                                              std::vector<std::string>& results) override;
};

// The class as Msgrelay serves and registers it.
program_frame::ServedClass msgboxer_class();

}  // namespace msgrelay
