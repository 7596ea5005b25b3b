/*
 * Defines the destination's seven-entry field table: two texts, four numbers and the DestID
 * identifier entry.
 */
#include "spoolcore/store/reg_destination.h"

namespace spoolcore {

using V = DestinationValues;
using R = DestinationRecord;

// The empty value name is the key's default value, holding the name; DestID has neither member, so
// saves write the id there.
const std::array<Field<V, R>, 7> DestinationKind::fields{{
    {.value_name = "", .text = &V::name, .record_text = &R::Name},
    {.value_name = "NameValuePairs", .text = &V::name_value_pairs, .record_text = &R::NameValuePairs},
    {.value_name = "Port", .number = &V::port, .record_number = &R::Port},
    {.value_name = "Protocol", .number = &V::protocol, .record_number = &R::Protocol},
    {.value_name = "Host", .number = &V::host, .record_number = &R::Host},
    {.value_name = "IsDynamic", .number = &V::is_dynamic, .record_number = &R::IsDynamic},
    // Written for other readers; the key name is the identifier.
    {.value_name = "DestID"},
}};

}  // namespace spoolcore
