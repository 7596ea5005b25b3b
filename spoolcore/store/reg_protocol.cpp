/*
 * Maps a protocol's three stored values to its value struct and record.
 */
#include "spoolcore/store/reg_protocol.h"

#include "spoolcore/private/store_keys.h"

namespace spoolcore {

using V = ProtocolValues;
using R = ProtocolRecord;

// The port has no text, so it is packed as a number only.
const std::array<Field<V, R>, 3> ProtocolKind::kFields{{
    {.value_name = store_keys::kObjectName, .text = &V::name, .record_text = &R::Name},
    {.value_name = "NameValueDefs", .text = &V::name_value_defs, .record_text = &R::NameValueDefs},
    {.value_name = store_keys::kPort, .number = &V::port, .record_number = &R::Port},
}};

}  // namespace spoolcore
