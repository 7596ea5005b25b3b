/*
 * Builds HRESULTs from Win32 codes and from error codes, and turns HRESULTs into text. Win32 codes
 * go into the system facility; an error code is reduced to its errno value and mapped to a Win32
 * number through a fixed table, with anything unlisted becoming E_FAIL. message_text looks a code
 * up among known HRESULTs, then among Win32 texts for system-facility codes; error_message adds
 * fallbacks for the dispatch range and for unknown codes.
 */
#include "platform/com/hresult.h"

#include <cerrno>
#include <cstdio>
#include <utility>

namespace platform::com {
namespace {

constexpr std::uint32_t kSystemFacility = 0x80070000;

// Win32 numbers for the errno values that reach this layer.
constexpr std::pair<int, std::uint32_t> kErrnoToWin32[] = {
    {ENOENT, 2},       {ESRCH, 2},           {EACCES, 5},      {EPERM, 5},    {ENOMEM, 8},
    {EINVAL, 87},      {ENAMETOOLONG, 206},  {EBUSY, 170},     {EEXIST, 183}, {EADDRINUSE, 183},
    {ETIMEDOUT, 1460}, {ECONNREFUSED, 1225}, {ECONNRESET, 64}, {EPIPE, 109},  {EMFILE, 4},
};

constexpr std::pair<std::uint32_t, const char*> kWin32Texts[] = {
    {2, "No such file or object."},
    {4, "Too many files are open."},
    {5, "Access denied."},
    {8, "Out of memory."},
    {64, "The connection was reset by the peer."},
    {87, "Invalid argument."},
    {109, "The connection was closed by the peer."},
    {170, "The resource is busy."},
    {183, "It exists already."},
    {206, "The name is too long."},
    {1009, "The registry hive is damaged or not ours."},
    {1016, "The registry hive could not be read or written."},
    {1018, "The registry key was deleted."},
    {1225, "The connection was refused."},
    {1460, "The time-out expired."},
    {1796, "The specified port is unknown."},
    {1797, "The printer driver is unknown."},
    {1801, "The printer name is invalid."},
    {1802, "The printer already exists."},
    {3000, "The specified print monitor is unknown."},
    {3006, "The specified print monitor has already been installed."},
    {3008, "The specified print monitor is currently in use."},
};

constexpr std::pair<HRESULT, const char*> kTexts[] = {
    {S_OK, "Success."},
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "The object does not support this interface."},
    {E_FAIL, "The operation failed."},
    {E_UNEXPECTED, "Unexpected failure."},
    {REGDB_E_CLASSNOTREG, "The class is not registered."},
    {CO_E_SERVER_EXEC_FAILURE, "The server program could not be started."},
    {CO_E_DLLNOTFOUND, "The server library could not be loaded."},
    {CLASS_E_CLASSNOTAVAILABLE, "The library does not serve this class."},
    {RPC_E_DISCONNECTED, "The object's server has gone away."},
    {RPC_E_TIMEOUT, "The server did not answer in time."},
    {DISP_E_MEMBERNOTFOUND, "The object has no such method."},
    {DISP_E_BADPARAMCOUNT, "Wrong number of arguments."},
};

}  // namespace

HRESULT hresult_from_win32(std::uint32_t code) {
  // Only the low 16 bits are kept: 5 becomes 0x80070005, and 0 stays S_OK.
  return code == 0 ? S_OK : make_hresult(kSystemFacility | (code & 0xFFFF));
}

HRESULT hresult_from_error(std::error_code ec) {
  if (!ec) return S_OK;
  // By its generic condition: a code of another category (the registry's) has no errno value.
  const int errno_value = ec.default_error_condition().value();
  for (auto [number, win32] : kErrnoToWin32)
    if (errno_value == number) return hresult_from_win32(win32);
  // Errno values absent from the table become E_FAIL.
  return E_FAIL;
}

std::optional<std::string> message_text(HRESULT hr) {
  for (auto [code, text] : kTexts)
    if (code == hr) return text;
  const auto bits = static_cast<std::uint32_t>(hr);
  // Only codes carrying the system-facility high bits are looked up, by their low 16 bits, in the
  // Win32 table.
  if ((bits & 0xFFFF0000) == kSystemFacility)
    for (auto [code, text] : kWin32Texts)
      if (code == (bits & 0xFFFF)) return text;
  return std::nullopt;
}

std::string error_message(HRESULT hr) {
  if (auto text = message_text(hr)) return *text;
  const auto bits = static_cast<std::uint32_t>(hr);
  // Codes in this range are counted from 0x80040200: 0x80040205 gives "IDispatch error #5".
  if (bits >= 0x80040201 && bits <= 0x8004FFFF) return "IDispatch error #" + std::to_string(bits - 0x80040200);
  return "Unknown error " + hex(hr);
}

std::string hex(HRESULT hr) {
  char buffer[16];
  // The cast lets a failure code print as eight hex digits, e.g. 0x80070005; 16 bytes hold "0x",
  // the eight digits and the terminator.
  std::snprintf(buffer, sizeof(buffer), "0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

}  // namespace platform::com
