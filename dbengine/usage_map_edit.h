// Setting and clearing one page's bit in a usage map, on a write plan.
//
// Inline maps cover a window of pages from their first page; reference maps
// cover fixed ranges through bitmap pages. A page the map cannot describe
// without being rebuilt (outside an inline window, or in a range with no
// bitmap page) is refused with kNotSupported: compacting the database in
// Access rebuilds the maps, and refusing changes nothing.
#ifndef AZLEDIT_DBENGINE_USAGE_MAP_EDIT_H_
#define AZLEDIT_DBENGINE_USAGE_MAP_EDIT_H_

#include "dbengine/data_page.h"
#include "dbengine/write_plan.h"

namespace azl::jet {

// Sets (value true) or clears the bit of `page` in the map at `where`.
// REQUIRES: `what` names the map in errors.
Status MarkPage(WritePlan& plan, const FormatLayout& layout, RowPointer where, PageNo page,
                bool value, const char* what);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_USAGE_MAP_EDIT_H_
