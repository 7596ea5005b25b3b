#pragma once
// The task manager's own thread messages. Whatever a message names (a host, a spooler process
// record) travels as an opaque token that the receiver looks up among its live objects, never
// as an address; a session's end also carries the session's serial, so that a late or second
// end of a session is recognised and ignored.

#include <cstdint>
#include <functional>

#include "jobwarden/session_contract/transfer_end.h"
#include "spoolcore/private/slp_pick.h"
#include "spoolcore/spoolcore_types.h"

namespace jobwarden {

inline constexpr std::uint32_t TM_HOST_COMPLETED = 1025;     // lParam: host token
inline constexpr std::uint32_t TM_SPOOLER_COMPLETED = 1026;  // wParam: serial << 32 | TransferEnd; lParam: host token
inline constexpr std::uint32_t TM_CONTINUE_JOB = 1032;       // wParam: status; lParam: process record token
using spoolcore::slp_pick::TM_SLP_SELECTION;                 // from the management program's picker
// Private: the entries of a host's delivered job are stored, so the host may go on. lParam: host token.
inline constexpr std::uint32_t TM_DELIVERY_STORED = 1125;
// Private: the LPD job number a session asked for. wParam: serial << 32 | the number (1 to 999;
// 0: none could be taken); lParam: host token.
inline constexpr std::uint32_t TM_JOB_NUMBER_TAKEN = 1126;
// Private: a part of the read of every pending job waits to be bound.
inline constexpr std::uint32_t TM_JOBS_READ = 1127;
// Private: a session backs off its host (after a refusal or a lost connection). wParam: the
// session's serial; lParam: host token.
inline constexpr std::uint32_t TM_HOST_BACKOFF = 1128;
// Private: a session cancels its job on its host. wParam: job id; lParam: host token.
inline constexpr std::uint32_t TM_CANCEL_HOST_JOB = 1129;

// The commands of QSA_TM_MESSAGE (wParam) are the library's TM_CMD_*.

// Posts a message to the main thread; false when the post failed.
using Poster = std::function<bool(std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam)>;

inline std::uint64_t pack_session_end(std::uint32_t serial, TransferEnd end) {
  return (std::uint64_t{serial} << 32) | end.packed();
}
inline TransferEnd session_end(std::uint64_t wparam) {
  return TransferEnd::unpacked(static_cast<std::uint32_t>(wparam & 0xFFFFFFFFu));
}
inline std::uint32_t session_serial(std::uint64_t wparam) { return static_cast<std::uint32_t>(wparam >> 32); }

}  // namespace jobwarden
