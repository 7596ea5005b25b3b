#pragma once
// The text of a chosen SLP destination: the task manager takes what the one rule shared with the
// management program's picker allows (spoolcore/private/slp_selection_text.h).

#include "spoolcore/private/slp_selection_text.h"

namespace jobwarden::slp {

using spoolcore::slp_pick::kLongestPart;
using spoolcore::slp_pick::kLongestSelection;
using spoolcore::slp_pick::selection_fault;
using spoolcore::slp_pick::SelectionParts;
using spoolcore::slp_pick::split_selection;

}  // namespace jobwarden::slp
