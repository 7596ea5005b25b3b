#include "install/devlister/prntr_utils_object.h"

#include <array>
#include <charconv>

#include "install/devlister/printer_utils.h"

namespace devlister {
namespace {

namespace com = platform::com;

constexpr std::array<std::size_t, 9> kArgumentCounts = {0, 3, 0, 0, 0, 5, 5, 1, 2};

bool parse_number(const std::string& text, std::uint32_t& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

com::HRESULT PrntrUtilsObject::invoke(std::uint32_t dispid, const std::vector<std::string>& a,
                                      std::vector<std::string>& results) {
  results.clear();
  if (const com::HRESULT checked = com::check_dispatch_call(kArgumentCounts, dispid, a.size()); checked != com::S_OK)
    return checked;
  CPrntrUtils utils;
  switch (dispid) {
    case kAddPrinter:
      // A printer from a raw record has no meaning on CUPS; nothing calls it.
      return CPrntrUtils::ShowPrinterUtilsError("AddPrinter()", com::E_NOTIMPL);
    case kEnumPrinters: return utils.EnumPrinters();
    case kEnumPrintDrivers: return utils.EnumPrintDrivers();
    case kMAddPrinterDriver: {
      std::uint32_t version = 0;
      if (!parse_number(a[0], version)) return com::E_INVALIDARG;
      return utils.MAddPrinterDriver(version, a[1], a[2], a[3], a[4]);
    }
    case kMAddPrinter: {
      // The printer's CUPS name is the method's result.
      std::string queue;
      const com::HRESULT hr = utils.mAddPrinter(a[0], a[1], a[2], a[3], a[4], queue);
      if (com::succeeded(hr)) results.push_back(queue);
      return hr;
    }
    case kRemovePrinterDriver: return utils.RemovePrinterDriver(a[0], a[1]);
    default: return com::S_OK;  // print processors and data types: CUPS has none to list
  }
}

}  // namespace devlister
