#pragma once
/*
 * libspoolcore.so: the library through which every Pellanor program reads and writes the
 * configuration (queues, destinations, hosts, file associations, protocols, transformations)
 * and the jobs. Plain C functions with undecorated names; every record buffer is owned by the
 * caller; texts are single-byte texts with a terminating NUL.
 *
 * Caller-owned buffers: call once with no buffer and size 0 to learn the size needed (result
 * MoreData, or Success with count 0 when there is nothing), then again with a buffer of that
 * size. Records are written one after another from the start of the buffer; their texts are
 * copied downward from the end of the buffer and each text field points at its copy.
 *
 * Records keep the order of their fields; numbers are 32-bit, text fields are pointers, so a
 * record's size is sizeof the record.
 *
 * This header is the whole interface: the types (spoolcore_types.h) and the functions
 * (spoolcore_functions.h).
 */

#include "spoolcore/spoolcore_functions.h"
#include "spoolcore/spoolcore_types.h"
