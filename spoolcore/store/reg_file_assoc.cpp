#include "spoolcore/store/reg_file_assoc.h"

namespace spoolcore {

using V = FileAssocValues;
using R = FileAssocRecord;

// The name lies highest in a caller's buffer.
const std::array<Field<V, R>, 3> FileAssocKind::kFields{{
    {.value_name = "", .text = &V::name, .record_text = &R::Name},
    {.value_name = "Pattern", .text = &V::pattern, .record_text = &R::Pattern},
    {.value_name = "Queue", .number = &V::queue, .record_number = &R::Queue},
}};

}  // namespace spoolcore
