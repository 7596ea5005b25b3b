#pragma once
// The port monitor's port as every program that binds printers to it knows it: the port's
// name, which the monitor stores as PortName (store_keys.h) when its port is added; the scheme
// of the device URIs that lead to it ("pellanor:/Pella"), which is also the file name of the
// CUPS backend that hosts the monitor; and the CUPS policy of the printers on it. The monitor
// and its backend, the installation tools and the management program's printer wizard all
// read them here. Header only: nothing here is linked.

namespace spoolcore::monitor_port {

inline constexpr char kPortName[] = "Pella";
inline constexpr char kBackendScheme[] = "pellanor";
// Printing on the port needs a valid local user; the scheduler's configuration must define it.
inline constexpr char kPrinterPolicy[] = "pellanor";

}  // namespace spoolcore::monitor_port
