// The five registered messages by which the programs signal each other.

#include <string_view>

#include "platform/ipc/registered_message.h"
#include "spoolcore/frame/announcements.h"
#include "spoolcore/spoolcore.h"

namespace {

// The identifier is stored also when it is 0 (the name could not be registered).
ResultCode get_message(std::string_view name, uint32_t* message) {
  const uint32_t id = platform::ipc::register_message(name);
  if (message) *message = id;
  return id != 0 ? ResultCode::Success : ResultCode::Failure;
}

}  // namespace

extern "C" {

SPOOLCORE_API ResultCode qsaGetTMMessage(uint32_t* message) { return get_message(spoolcore::kTmMessage, message); }

SPOOLCORE_API ResultCode qsaGetUIMessage(uint32_t* message) { return get_message(spoolcore::kUiMessage, message); }

SPOOLCORE_API ResultCode qsaGetSLPMessage(uint32_t* message) { return get_message(spoolcore::kSlpUiMessage, message); }

SPOOLCORE_API ResultCode qsaGetDoSetupWizMessage(uint32_t* message) {
  return get_message("QSA_DO_SETUP_WIZ_MESSAGE", message);
}

SPOOLCORE_API ResultCode qsaGetDoVPWizMessage(uint32_t* message) {
  return get_message("QSA_DO_VP_WIZ_MESSAGE", message);
}

}  // extern "C"
