#pragma once
// Where libspoolcore.so keeps what it stores, for our own programs (task manager, management
// program, port monitor, submission tool) and for the library itself. A program goes through
// the exports of spoolcore.h for everything they offer; it opens these keys only for the few
// values that belong to it alone: the SLP pick of a job, a queue's Destinations that the task
// manager rewrites after a pick, the management program's start-up values, the queue names
// that the submission tool lists, the configuration that the management program exports and
// imports (slp_pick.h reads and writes the SLP pick whole). Header only: nothing here is linked.
//
// Paths are below a root: the user root (HKEY_CURRENT_USER, or HKEY_USERS\<SID> while the
// library works for another user), or HKEY_LOCAL_MACHINE where marked "machine".

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace spoolcore::store_keys {

inline constexpr std::string_view kProduct = "Software\\Corvane\\Pellanor";

// Kinds of objects: one subkey per object below these keys of the product key, named by the
// object's identifier as eight upper-case hexadecimal digits (a transformation's by its
// library's file name).
inline constexpr std::string_view kQueues = "Queues";
inline constexpr std::string_view kDestinations = "Destinations";
inline constexpr std::string_view kTransformations = "Transformations";
inline constexpr std::string_view kFileAssociations = "FileAssociations";
inline constexpr std::string_view kHosts = "Hosts";
inline constexpr std::string_view kJobs = "Jobs";
inline constexpr std::string_view kProtocols = "Protocols";  // machine

// Other keys of the product key.
inline constexpr std::string_view kPrinterMap = "Printer Map";                 // a REG_DWORD queue id per printer
inline constexpr std::string_view kVirtualPrinterPort = "VirtualPrinterPort";  // machine; value PortName

// The values of a queue, a destination and a host: the library's field tables name them
// (store/reg_queue.h, reg_destination.h, reg_host.h), and so do the management program's
// export and import, which walk those tables, and whoever writes such an object directly.
inline constexpr std::string_view kObjectName = "";                            // REG_SZ: the key's default value
inline constexpr std::string_view kNameValuePairs = "NameValuePairs";          // REG_SZ of a queue or destination
inline constexpr std::string_view kProtocol = "Protocol";                      // REG_DWORD of a queue or destination
inline constexpr std::string_view kIsDynamic = "IsDynamic";                    // REG_DWORD of a queue or destination
inline constexpr std::string_view kQueueTransformations = "Transformations";   // REG_SZ, entries separated by ";"
inline constexpr std::string_view kQueueDestinations = "Destinations";         // REG_SZ, ids separated by ";"
inline constexpr std::string_view kCopyCount = "CopyCount";                    // REG_DWORD of a queue
inline constexpr std::string_view kDestinationType = "DestinationType";        // REG_DWORD of a queue
inline constexpr std::string_view kPrintOptions = "PrintOptions";              // REG_DWORD of a queue
inline constexpr std::string_view kSchedule = "Schedule";                      // REG_DWORD of a queue
inline constexpr std::string_view kCurrentDestination = "CurrentDestination";  // REG_DWORD of a queue: round robin
inline constexpr std::string_view kHost = "Host";                              // REG_DWORD of a destination: a host id
inline constexpr std::string_view kPort = "Port";                              // REG_DWORD of a destination or protocol
inline constexpr std::string_view kDestId = "DestID";                          // REG_DWORD of a destination: its id
inline constexpr std::string_view kAddress = "Address";                        // REG_SZ of a host
inline constexpr std::string_view kTimeout = "Timeout";                        // REG_DWORD of a host

// Other values that programs read or write themselves.
inline constexpr std::string_view kDynaDest = "DynaDest";            // REG_SZ of a job
inline constexpr std::string_view kDynaDestAttrs = "DynaDestAttrs";  // REG_SZ of a job
inline constexpr std::string_view kDynaPick = "DynaPick";            // REG_DWORD of a job: 0 picked, 1 cancelled
inline constexpr std::string_view kCmdLine = "CmdLine";              // product key, management program
inline constexpr std::string_view kFirstRun = "FirstRun";            // product key, management program
inline constexpr std::string_view kHostName = "HostName";            // product key
inline constexpr std::string_view kTargetDir = "TargetDir";          // product key, machine
inline constexpr std::string_view kPortName = "PortName";            // VirtualPrinterPort, machine

// "%.8X": an object's key name.
inline std::string object_key_name(std::uint32_t id) {
  char name[9];
  std::snprintf(name, sizeof name, "%.8X", static_cast<unsigned>(id));
  return name;
}

// kProduct + "\" + below, e.g. product_path(kQueues).
inline std::string product_path(std::string_view below) {
  std::string path(kProduct);
  if (!below.empty()) path.append("\\").append(below);
  return path;
}

// The key of one object of a kind, e.g. object_path(kJobs, id).
inline std::string object_path(std::string_view kind, std::uint32_t id) {
  return product_path(kind) + "\\" + object_key_name(id);
}

}  // namespace spoolcore::store_keys
