/*
 * Defines the host's field table: the name in the key's default value, the address text and the
 * timeout number, each carried by HostRecord.
 */
#include "spoolcore/store/reg_host.h"

namespace spoolcore {

using V = HostValues;
using R = HostRecord;

const std::array<Field<V, R>, 3> HostKind::fields{{
    {.value_name = "", .text = &V::name, .record_text = &R::Name},
    {.value_name = "Address", .text = &V::address, .record_text = &R::Address},
    {.value_name = "Timeout", .number = &V::timeout, .record_number = &R::Timeout},
}};

}  // namespace spoolcore
