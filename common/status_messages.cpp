/*
 * Keeps the program's single table of numbered message texts and answers lookups into it. The
 * table is a constant array of StatusMessage records in strictly increasing identifier order.
 * status_messages hands out the whole array as a span, find_status_message binary-searches it, and
 * status_message_text turns a miss into an empty view. Every text views a string literal or a
 * constant with static storage, so any view returned here stays valid for the whole run.
 * Identifiers leave gaps (104 to 159, 189, 266 to 269, 276 to 299, 1028 and others), and an
 * identifier in a gap has no entry.
 */
#include "common/status_messages.h"

#include <algorithm>

#include "common/wake_up_event.h"

namespace pellanor::common {

namespace {

// The PJL test sheet: switches the printer to PCL and prints the name (%1), host (%2) and
// date (%6) of a job.
constexpr std::string_view kBannerPage =
    "\x1b%-12345X@PJL SET PAGEPROTECT=AUTO\n@PJL SET RESOLUTION=600\n@PJL ENTER LANGUAGE=PCL\n"
    "\x1b"
    "E\x1b*t600R\x1b&u600D\x1b*r0F\x1b&l0O\x1b&l0S\x1b&l0H\x1b&l2a8c1E\x1b*p0x0Y\x1b*c0t5760x7656Y\x1b&l1X"
    "\x1b%0BINPAIP0,0,127,127SC0,75,0,75,0WU1\x1b%0A"
    "\x1b*b0M\x1b*p557Y\x1b*p600X\x1b(19U\x1b(s16901t0b0s10v1PName:\x1b*p900X%1"
    "\x1b*p653Y\x1b*p600XHost:\x1b*p900X%2"
    "\x1b*p748Y\x1b*p600XDate:\x1b*p900X%6"
    "\x1b"
    "E\x1b%-12345X";

// Entries must stay sorted by id with no id twice, because find_status_message relies on
// lower_bound: an entry out of place can hide itself or its neighbours from lookup, so a new
// message goes in at its numeric place, not at the end. Identifiers fit in std::uint16_t, and the
// largest is 1034. A text does not name one code: "Aborted" stands under 251, 253 and 261, and
// "Canceled" under 252 and 254. The places %1 to %3 (and %6 in the banner page) stay unfilled
// here. Entry 1033 takes kWakeUpEvent itself, so the table and the event's name cannot differ.
constexpr StatusMessage kTable[] = {
    {103, MessageKind::Dialog, "Windows sockets initialization failed."},
    {160, MessageKind::BannerPage, kBannerPage},
    {180, MessageKind::SpoolerStep, "Spooler is Idle"},
    {181, MessageKind::SpoolerStep, "Spooler sending Receive Print Job command"},
    {182, MessageKind::SpoolerStep, "Spooler sending Receive Control File subcommand"},
    {183, MessageKind::SpoolerStep, "Spooler sending control file"},
    {184, MessageKind::SpoolerStep, "Spooler sending Receive Data subcommand"},
    {185, MessageKind::SpoolerStep, "Spooler sending data file"},
    {186, MessageKind::SpoolerStep, "Spooler sending Abort Job subcommand"},
    {187, MessageKind::SpoolerStep, "Spooler is pre-processing print file"},
    {188, MessageKind::SpoolerStep, "Spooler is post-processing print file"},
    {190, MessageKind::SocketStateName, "IDLE"},
    {191, MessageKind::SocketStateName, "CREATED"},
    {192, MessageKind::SocketStateName, "RUNNING"},
    {193, MessageKind::SocketStateName, "SHUTDOWN"},
    {194, MessageKind::SocketStateName, "NONE"},
    {195, MessageKind::SocketStateName, "READ FROM HOST"},
    {196, MessageKind::SocketStateName, "FINISH TRANSACTION"},
    {200, MessageKind::JobEvent, "Socket timed out"},
    {201, MessageKind::JobEvent, "Print file %1 is missing"},
    {202, MessageKind::JobEvent, "Job failed validation"},
    {203, MessageKind::JobEvent, "Was pending at shutdown"},
    {204, MessageKind::JobEvent, "No LPD queue specified"},
    {205, MessageKind::JobEvent, "Connection was aborted"},
    {206, MessageKind::JobEvent, "Cancelation requested"},
    {207, MessageKind::JobEvent, "Not aborted"},
    {208, MessageKind::JobEvent, "Not cancelled"},
    {209, MessageKind::JobEvent, "Abort initiated"},
    {210, MessageKind::JobEvent, "Cancel initiated"},
    {211, MessageKind::JobEvent, "Abnormal subprocess termination"},
    {212, MessageKind::JobEvent, "No originating host is specified"},
    {213, MessageKind::JobEvent, "Requests an unknown protocol"},
    {214, MessageKind::JobEvent, "Scheduled"},
    {215, MessageKind::JobEvent, "Unscheduled"},
    {216, MessageKind::JobEvent, "Activated"},
    {217, MessageKind::JobEvent, "Print file %1 opened"},
    {218, MessageKind::JobEvent, "Gracefully shut down"},
    {219, MessageKind::JobEvent, "Unexpected socket status"},
    {220, MessageKind::JobEvent, "Unknown spooler state"},
    {221, MessageKind::JobEvent, "Negative protocol acknowledgement %1"},
    {222, MessageKind::JobEvent, "Goal %1 failed"},
    {223, MessageKind::JobEvent, "Goal %1 Status ignored"},
    {224, MessageKind::JobEvent, "Goal %1 successful"},
    {225, MessageKind::JobEvent, "Socket goal achieved"},
    {226, MessageKind::JobEvent, "Socket goal failed"},
    {227, MessageKind::JobEvent, "New socket goal %1"},
    {228, MessageKind::JobEvent, "New socket state %1"},
    {229, MessageKind::JobEvent, "Acknowledgement status %1 received"},
    {230, MessageKind::JobEvent, "Acknowledgement: %1"},
    {231, MessageKind::JobEvent, "Has been cancelled with socket state %1"},
    {232, MessageKind::JobEvent, "Initiating Abort Job command in socket state %1"},
    {233, MessageKind::JobEvent, "Initiating immediate abort in socket state %1"},
    {234, MessageKind::JobEvent, "Encountered unknown socket status %1"},
    {235, MessageKind::JobEvent, "Encountered unexpected socket state %1"},
    {236, MessageKind::JobEvent, "No ports in range are available"},
    {237, MessageKind::JobEvent, "File closed"},
    {238, MessageKind::JobEvent, "File close failed; aborted"},
    {239, MessageKind::JobEvent, "File not open when attempting close"},
    {240, MessageKind::JobEvent, "Host failed Attempting rerouting"},
    {241, MessageKind::JobEvent, "Host %1 is suspended"},
    {242, MessageKind::JobEvent, "All target hosts suspended"},
    {243, MessageKind::JobEvent, "No user Id is specified"},
    {244, MessageKind::JobEvent, "Jet printer status received:\n%1"},
    {245, MessageKind::JobEvent, "qsaTMGetJob failed"},
    {246, MessageKind::JobEvent, "qsaTMGetJobs failed"},
    {247, MessageKind::JobEvent, "Fatal socket configuration problem"},
    {248, MessageKind::JobEvent, "qsaGetTMMessage failed"},
    {249, MessageKind::JobEvent, "qsaHasTxformations failed"},
    {250, MessageKind::JobEvent, "Completed successfully"},
    {251, MessageKind::JobEvent, "Aborted"},
    {252, MessageKind::JobEvent, "Canceled"},
    {253, MessageKind::JobEvent, "Aborted"},
    {254, MessageKind::JobEvent, "Canceled"},
    {255, MessageKind::JobEvent, "qsaGetBasePath failed"},
    {256, MessageKind::JobEvent, "Client/host discourse error detected"},
    {257, MessageKind::JobEvent, "Data file is empty"},
    {258, MessageKind::JobEvent, "No LPD file format was specified"},
    {259, MessageKind::JobEvent, "Zero copies are requested"},
    {260, MessageKind::JobEvent, "Failed"},
    {261, MessageKind::JobEvent, "Aborted"},
    {262, MessageKind::JobEvent, "Not canceled"},
    {263, MessageKind::JobEvent, "Bad LPD format %1 specified"},
    {264, MessageKind::JobEvent, "Unable to open Key %1, for SLP Dynamic Destination."},
    {265, MessageKind::JobEvent, "No SLP Data, and Destination set is empty"},
    {270, MessageKind::JobEvent, "The printer took the whole job but did not report its end"},
    {271, MessageKind::JobEvent, "A printer message longer than %1 bytes was dropped"},
    {272, MessageKind::JobEvent, "A preset control file is not sent from a reserved port"},
    {273, MessageKind::JobEvent, "%1 repeated entries were not stored"},
    {274, MessageKind::JobEvent, "%1 more printer messages were not stored"},
    {275, MessageKind::JobEvent, "The task manager cannot start: %1"},
    {300, MessageKind::SocketError, "WSAEACCES:  Permission denied"},
    {301, MessageKind::SocketError, "WSAEADDRINUSE:  Address already in use"},
    {302, MessageKind::SocketError, "WSAEADDRNOTAVAIL:  Cannot assign requested address"},
    {303, MessageKind::SocketError, "WSAEAFNOSUPPORT:  Address family not supported by protocol family"},
    {304, MessageKind::SocketError, "WSAEALREADY:  Operation already in progress"},
    {305, MessageKind::SocketError, "WSAECONNABORTED:  Software caused connection abort"},
    {306, MessageKind::SocketError, "WSAECONNREFUSED:  Connection refused"},
    {307, MessageKind::SocketError, "WSAECONNRESET:  Connection reset by peer"},
    {308, MessageKind::SocketError, "WSAEDESTADDRREQ:  Destination address required"},
    {309, MessageKind::SocketError, "WSAEFAULT:  Bad address"},
    {310, MessageKind::SocketError, "WSAEHOSTDOWN:  Host is down"},
    {311, MessageKind::SocketError, "WSAEHOSTUNREACH:  No route to host"},
    {312, MessageKind::SocketError, "WSAEINPROGRESS:  Operation now in progress"},
    {313, MessageKind::SocketError, "WSAEINTR:  Interrupted function call"},
    {314, MessageKind::SocketError, "WSAEINVAL:  Invalid argument"},
    {315, MessageKind::SocketError, "WSAEISCONN:  Socket is already connected"},
    {316, MessageKind::SocketError, "WSAEMFILE:  Too many open files"},
    {317, MessageKind::SocketError, "WSAEMSGSIZE:  Message too long"},
    {318, MessageKind::SocketError, "WSAENETDOWN:  Network is down"},
    {319, MessageKind::SocketError, "WSAENETRESET:  Network dropped connection on reset"},
    {320, MessageKind::SocketError, "WSAENETUNREACH:  Network is unreachable"},
    {321, MessageKind::SocketError, "WSAENOBUFS:  No buffer space available"},
    {322, MessageKind::SocketError, "WSAENOPROTOOPT:  Bad protocol option"},
    {323, MessageKind::SocketError, "WSAENOTCONN:  Socket is not connected"},
    {324, MessageKind::SocketError, "WSAENOTSOCK:  Socket operation on non-socket"},
    {325, MessageKind::SocketError, "WSAEOPNOTSUPP:  Operation not supported"},
    {326, MessageKind::SocketError, "WSAEPFNOSUPPORT:  Protocol family not supported"},
    {327, MessageKind::SocketError, "WSAEPROCLIM:  Too many processes"},
    {328, MessageKind::SocketError, "WSAEPROTONOSUPPORT:  Protocol not supported"},
    {329, MessageKind::SocketError, "WSAEPROTOTYPE:  Protocol wrong type for socket"},
    {330, MessageKind::SocketError, "WSAESHUTDOWN:  Cannot send after socket shutdown"},
    {331, MessageKind::SocketError, "WSAESOCKTNOSUPPORT:  Socket type not supported"},
    {332, MessageKind::SocketError, "WSAETIMEDOUT:  Connection timed out"},
    {333, MessageKind::SocketError, "WSAEWOULDBLOCK:  Resource temporarily unavailable"},
    {334, MessageKind::SocketError, "WSAHOST_NOT_FOUND:  Host not found"},
    {335, MessageKind::SocketError, "WSA_INVALID_HANDLE:  Specified event object handle is invalid"},
    {336, MessageKind::SocketError, "WSA_INVALID_PARAMETER:  One or more parameters are invalid"},
    {337, MessageKind::SocketError, "WSAINVALIDPROCTABLE:  Invalid procedure table from service provider"},
    {338, MessageKind::SocketError, "WSAINVALIDPROVIDER:  Invalid service provider version number"},
    {339, MessageKind::SocketError, "WSA_IO_PENDING:  Overlapped operations will complete later"},
    {340, MessageKind::SocketError, "WSA_IO_INCOMPLETE:  Overlapped I/O event object not in signaled state"},
    {341, MessageKind::SocketError, "WSA_NOT_ENOUGH_MEMORY:  Insufficient memory available"},
    {342, MessageKind::SocketError, "WSANOTINITIALISED:  Successful WSAStartup not yet performed"},
    {343, MessageKind::SocketError, "WSANO_DATA:  Valid name, no data record of requested type"},
    {344, MessageKind::SocketError, "WSANO_RECOVERY:  This is a non-recoverable error"},
    {345, MessageKind::SocketError, "WSAPROVIDERFAILEDINIT:  Unable to initialize a service provider"},
    {346, MessageKind::SocketError, "WSASYSCALLFAILURE:  System call failure"},
    {347, MessageKind::SocketError, "WSASYSNOTREADY:  Network subsystem is unavailable"},
    {348, MessageKind::SocketError, "WSATRY_AGAIN:  Non-authoritative host not found"},
    {349, MessageKind::SocketError, "WSAVERNOTSUPPORTED:  WINSOCK.DLL version out of range"},
    {350, MessageKind::SocketError, "WSAEDISCON:  Graceful shutdown in progress"},
    {351, MessageKind::SocketError, "WSA_OPERATION_ABORTED:  Overlapped operation aborted"},
    {352, MessageKind::SocketError, "QSATM_SOCK_UNKNOWN:  Unknown socket error"},
    {910, MessageKind::LevelFormat, "DIAGNOSTIC: Job %1 for host %2:  %3"},
    {911, MessageKind::LevelFormat, "INFORMATION Job %1 for host %2:  %3"},
    {912, MessageKind::LevelFormat, "WARNING Job %1 for host %2:  %3"},
    {913, MessageKind::LevelFormat, "PROGRESS Job %1 for host %2:  %3"},
    {1025, MessageKind::ThreadMessageName, "A host has completed a job"},
    {1026, MessageKind::ThreadMessageName, "A spooler has completed a job"},
    {1027, MessageKind::ThreadMessageName, "Abort a job"},
    {1029, MessageKind::ThreadMessageName, "Retry a host"},
    {1030, MessageKind::ThreadMessageName, "Abort all jobs"},
    {1031, MessageKind::ThreadMessageName, "Cancel all jobs"},
    {1032, MessageKind::ThreadMessageName, "Continue a job"},
    {1033, MessageKind::EventName, kWakeUpEvent},
    {1034, MessageKind::JobEvent, "Resuming host %1"},
};

}  // namespace

// Returns the array itself as a span, never empty and in identifier order, so callers that list or
// search the messages can rely on that order.
std::span<const StatusMessage> status_messages() { return kTable; }

// Takes a 32-bit key although stored ids are 16-bit; the comparison widens each stored id instead
// of narrowing the key, so 65536 + 214 finds nothing rather than entry 214, and any key above 1034
// lands at the end.
const StatusMessage* find_status_message(std::uint32_t id) {
  // The end is taken once and serves both as the search bound and for the miss test below.
  const auto* end = std::end(kTable);
  // lower_bound gives the first entry whose id is not less than the key: for 241 that is entry 241
  // itself, for 189 it is entry 190, and for 2000 it is the end; the comparator takes the entry
  // first and the key second, as lower_bound passes them.
  const auto* it = std::lower_bound(std::begin(kTable), end, id,
                                    [](const StatusMessage& m, std::uint32_t key) { return m.id < key; });
  // Both tests are needed: the end check covers keys above the last entry, and the equality check
  // turns a landing on a larger id (189 landing on 190) into nullptr. A returned pointer points
  // into the static table and is never freed.
  return it != end && it->id == id ? it : nullptr;
}

// Every entry has a non-empty text, so an empty result means only that the table lacks the
// identifier: for 189 the result is empty, for 190 it is "IDLE".
std::string_view status_message_text(std::uint32_t id) {
  // One lookup, costing the same binary search as find_status_message, about eight comparisons
  // over the table.
  const StatusMessage* message = find_status_message(id);
  // The view points into the table, so it may be kept after the call; a caller that fills the %n
  // places works on its own copy.
  return message ? message->text : std::string_view{};
}

}  // namespace pellanor::common
