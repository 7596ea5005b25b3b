/*
 * Creates a MsgBoxer through activation and passes it the text. A failed creation shows a box with
 * the reason and returns that HRESULT.
 */
#include "notify/noticeshow/notice_task.h"

#include "notify/msgrelay/msgboxer.h"

namespace noticeshow {

namespace com = platform::com;

platform::msgbox::Box creation_failure_box(com::HRESULT hr) {
  return {"", "Unable to Create MsgBoxer CoClass: " + com::error_message(hr), platform::msgbox::Icon::None,
          platform::msgbox::Buttons::Ok};
}

com::HRESULT show_notice(const std::string& text, const com::ActivationOptions& options) {
  com::HRESULT hr = com::S_OK;
  std::optional<com::RemoteObject> boxer = com::RemoteObject::create(msgrelay::msgboxer_clsid(), hr, options);
  if (!boxer) {
    platform::msgbox::show(creation_failure_box(hr));
    return hr;
  }
  // An empty text still creates the object, which may start Msgrelay, but makes no call and
  // returns S_OK.
  return text.empty() ? com::S_OK : boxer->invoke(msgrelay::kMessageBoxDispId, {text});
}

}  // namespace noticeshow
