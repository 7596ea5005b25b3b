#pragma once
// Noticeshow's work: make a MsgBoxer object (starting Msgrelay when none runs) and hand it the
// text; the call returns once the user has closed the box. When the object cannot be made, the
// box "Unable to Create MsgBoxer CoClass: <reason>" (no caption) says so.

#include <string>

#include "platform/com/hresult.h"
#include "platform/com/remote_object.h"
#include "platform/msgbox/msgbox.h"

namespace noticeshow {

platform::msgbox::Box creation_failure_box(platform::com::HRESULT hr);

// The outcome of the creation, else of the call.
[[nodiscard]] platform::com::HRESULT show_notice(const std::string& text,
                                                 const platform::com::ActivationOptions& options = {});

}  // namespace noticeshow
