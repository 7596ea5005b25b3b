#include "spoolcore/store/reg_queue.h"

#include "spoolcore/private/store_keys.h"

namespace spoolcore {

using V = QueueValues;
using R = QueueRecord;

// Texts go into a caller's buffer in this order, Name highest.
const std::array<Field<V, R>, 11> QueueKind::fields{{
    {.value_name = "", .text = &V::name, .record_text = &R::Name},
    {.value_name = "Transformations", .text = &V::transformations, .record_text = &R::Transformations},
    {.value_name = store_keys::kQueueDestinations, .text = &V::destinations, .record_text = &R::Destinations},
    {.value_name = store_keys::kNameValuePairs, .text = &V::name_value_pairs, .record_text = &R::NameValuePairs},
    {.value_name = "CopyCount", .number = &V::copy_count, .record_number = &R::CopyCount},
    {.value_name = "DestinationType", .number = &V::destination_type, .record_number = &R::DestinationType},
    {.value_name = "PrintOptions", .number = &V::print_options, .record_number = &R::PrintOptions},
    {.value_name = "Schedule", .number = &V::schedule, .record_number = &R::Schedule},
    {.value_name = kCurrentDestinationValue, .number = &V::current_destination},
    {.value_name = "IsDynamic", .number = &V::is_dynamic, .record_number = &R::IsDynamic},
    {.value_name = "Protocol", .number = &V::protocol, .record_number = &R::Protocol},
}};

}  // namespace spoolcore
