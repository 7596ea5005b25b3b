/*
 * MsgBoxer dispatches late-bound calls by DISPID to MessageBox, which waits in the process-wide
 * message-box provider until the box closes. msgboxer_class gives the server frame the CLSID,
 * ProgIDs, AppID, interface and a factory.
 */
#include "notify/msgrelay/msgboxer.h"

#include <memory>

#include "notify/msgrelay/msgrelay_program.h"
#include "platform/msgbox/msgbox.h"

namespace msgrelay {

namespace com = platform::com;

// Parsed again on each call; the literal must parse because the result is dereferenced unchecked.
com::Guid msgboxer_clsid() { return *com::Guid::parse("{FF8FA34D-A478-11D2-B418-00A0C9E3CFC3}"); }
com::Guid imsgboxer_iid() { return *com::Guid::parse("{FF8FA34C-A478-11D2-B418-00A0C9E3CFC3}"); }

com::HRESULT MsgBoxer::MessageBox(const std::string& text) {
  platform::msgbox::show({kCaption, text, platform::msgbox::Icon::None, platform::msgbox::Buttons::Ok});
  return com::S_OK;
}

com::HRESULT MsgBoxer::invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                              std::vector<std::string>& /*results*/) {
  // The DISPID is checked before the argument count, so a wrong DISPID with no arguments still
  // gives DISP_E_MEMBERNOTFOUND.
  if (dispid != kMessageBoxDispId) return com::DISP_E_MEMBERNOTFOUND;
  // Zero or two arguments give DISP_E_BADPARAMCOUNT; results is never written.
  if (args.size() != 1) return com::DISP_E_BADPARAMCOUNT;
  return MessageBox(args.front());
}

program_frame::ServedClass msgboxer_class() {
  program_frame::ServedClass served;
  served.entry.clsid = msgboxer_clsid();
  served.entry.description = "MsgBoxer Class";
  served.entry.prog_id = "Msgrelay.MsgBoxer.1";
  served.entry.version_independent_prog_id = "Msgrelay.MsgBoxer";
  // Taken from kProgram, so the class's AppID matches the Msgrelay program entry.
  served.entry.app_id = *com::Guid::parse(kProgram.app_id);
  served.interfaces = {{imsgboxer_iid(), "IMsgBoxer"}};
  // Each activation gets a new MsgBoxer.
  served.factory = [] { return std::make_unique<MsgBoxer>(); };
  return served;
}

}  // namespace msgrelay
