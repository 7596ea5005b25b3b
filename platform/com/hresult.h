#pragma once
// Result codes of the object model: a signed 32-bit HRESULT, negative for a failure. The
// numbers are the well-known ones that callers compare against and users look up.

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace platform::com {

using HRESULT = std::int32_t;

[[nodiscard]] inline constexpr HRESULT make_hresult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = make_hresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = make_hresult(0x80004002);
inline constexpr HRESULT E_FAIL = make_hresult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = make_hresult(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = make_hresult(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = make_hresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = make_hresult(0x80070057);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = make_hresult(0x80040154);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = make_hresult(0x80080005);
inline constexpr HRESULT CO_E_DLLNOTFOUND = make_hresult(0x800401F8);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = make_hresult(0x80040111);
inline constexpr HRESULT RPC_E_DISCONNECTED = make_hresult(0x80010108);
inline constexpr HRESULT RPC_E_TIMEOUT = make_hresult(0x8001011F);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = make_hresult(0x80020003);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = make_hresult(0x8002000E);

[[nodiscard]] inline constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
inline constexpr bool failed(HRESULT hr) { return hr < 0; }

// A system error number (the Windows numbering that platform::registry::Status keeps) as a
// failure code of the system facility; 0 stays S_OK.
[[nodiscard]] HRESULT hresult_from_win32(std::uint32_t code);
// An errno carried by an error_code, mapped onto the system facility's numbers.
[[nodiscard]] HRESULT hresult_from_error(std::error_code ec);

// The system's message text for a code, one line ending in a full stop; nothing when there is
// none.
[[nodiscard]] std::optional<std::string> message_text(HRESULT hr);
// The text a program shows for a failure: message_text(), else "IDispatch error #N" for the
// dispatch range 0x80040201..0x8004FFFF, else "Unknown error 0xXXXXXXXX".
std::string error_message(HRESULT hr);
// "0x80070005", for logs and stderr.
std::string hex(HRESULT hr);

}  // namespace platform::com
