#pragma once
// The objects that qsaFindObject lends, for our own programs: cast the pointer to the class
// of the kind asked for (RegQueue, RegDestination, RegHost, RegProtocol, RegJob) and read it
// through its accessors. It stays the library's: never change, copy or destroy it, and never
// construct one of these classes in a program (their code is inside libspoolcore.so). It is
// valid until the next call that reloads objects, a successful Modify or Add, or
// qsaDeInitialize.

#include "spoolcore/spoolcore.h"
#include "spoolcore/store/reg_destination.h"
#include "spoolcore/store/reg_host.h"
#include "spoolcore/store/reg_job.h"
#include "spoolcore/store/reg_protocol.h"
#include "spoolcore/store/reg_queue.h"
