// Setting and clearing one page's bit in a usage map, on a write plan, and
// growing the map the way Jet grows it when it cannot record the page:
//
//   - An inline map whose window misses the page is re-based: a new first
//     page (a multiple of 8, at or below every set page), same row length,
//     when its set pages and the new one fit in the window.
//   - Otherwise it becomes a reference map, in the same row (grown within
//     its page if the slots need more bytes), with a bitmap page for every
//     range that holds a set bit.
//   - A reference map's range without a bitmap page gets one.
//
// The global map (bit set = free) is never re-based: a page pushed out of
// its window would read as free to Jet and could be handed out twice. It is
// turned into a reference map instead. A bitmap page made for the global
// map marks free what the old map said free and every page past the end of
// the file; every other page of the file reads used, which at worst wastes
// a page no map described.
//
// New bitmap pages are appended to the plan and marked used in the global
// map, so they land before anything that refers to them (write_plan.h).
// Setting a bit outside a map to the value "outside" already means (a page
// not owned, a page free in the global map) changes nothing.
#ifndef AZLEDIT_DBENGINE_WRITE_USAGE_MAP_EDIT_H_
#define AZLEDIT_DBENGINE_WRITE_USAGE_MAP_EDIT_H_

#include "dbengine/format/data_page.h"
#include "dbengine/write/write_plan.h"

namespace azl::jet {

// Sets (value true) or clears the bit of `page` in the map at `where`; the
// map at kGlobalUsageMap is the global map. Fails with kCorruption on a
// damaged map, and with kCannotChange only when a reference map's row must
// grow and its page has no room.
// REQUIRES: `what` names the map in errors.
Status MarkPage(WritePlan& plan, const FormatLayout& layout, RowPointer where, PageNo page,
                bool value, const char* what);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_USAGE_MAP_EDIT_H_
