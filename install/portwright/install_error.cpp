/*
 * Turns spooler and system errors into failure codes and shows an installation failure in a box.
 * show_install_error builds the text, shows it, and returns a code that is always a failure.
 */
#include "install/portwright/install_error.h"

#include <string>

#include "platform/msgbox/msgbox.h"
#include "platform/spooler/cups_spooler.h"

namespace portwright {

namespace com = platform::com;

// The rights check comes before the IPP category test, so an IPP refusal for want of rights gives
// E_ACCESSDENIED and not E_FAIL.
com::HRESULT hresult_of(std::error_code ec) {
  if (!ec) return com::S_OK;
  // A refusal for want of rights says so, as the system's own spooler does.
  if (platform::spooler::refused_for_rights(ec)) return com::E_ACCESSDENIED;
  if (ec.category() == platform::spooler::ipp_category()) return com::E_FAIL;
  return com::hresult_from_error(ec);
}

com::HRESULT show_install_error(std::string_view caption, std::string_view class_name, std::string_view operation,
                                com::HRESULT hr, std::string_view detail) {
  // For example, class "CMonUtils" and operation "AddPort()" give "CMonUtils::AddPort() Error: "
  // followed by the message for hr.
  std::string text = std::string(class_name) + "::" + std::string(operation) + " Error: " + com::error_message(hr);
  if (!detail.empty()) text += " (" + std::string(detail) + ")";
  platform::msgbox::show({std::string(caption), text, platform::msgbox::Icon::Error, platform::msgbox::Buttons::Ok});
  // A caller that passed S_OK still gets E_FAIL back, so returning this value always reports a
  // failure.
  return com::failed(hr) ? hr : com::E_FAIL;
}

}  // namespace portwright
