// The table list: filling it from the open database, reacting to selection
// changes, and the "ALL" toggle. Together with the open command they decide
// when "SHOW FIELDS" (ShoBtn) is visible.
#include <string>
#include <string_view>

#include "editor/vetra.h"

namespace azl {

void Vetra::GetTblNames() {
  // Not cleared here: the open command clears the list first. A failure of
  // the engine ends the walk; the names added so far stay.
  for (const std::shared_ptr<TableDef>& table : OpenDbOrThrow().TableDefs()) {
    Tbl = table;
    const std::string& name = Tbl->Name();
    if (!IsSystemTableName(name)) c_.Lbx.AddItem(name);
  }
}

void Vetra::Lbx_Click() {
  // While the program itself changes the selection (a run, "ALL"), every
  // change is ignored here.
  if (ListBusy != kFalse) return;
  HandlerScope scope(*this);
  OptBusy = kFalse;
  ListText.clear();
  c_.Rtb1.SetText("");
  CanclBtn_Click();
  // "SHOW FIELDS" is offered only while something is selected; a click that
  // deselects the last table hides it, as "ALL" does when it clears.
  bool any_selected = false;
  for (int i = 0; i < c_.Lbx.Count(); ++i) {
    if (c_.Lbx.Selected(i)) {
      any_selected = true;
      break;
    }
  }
  c_.ShoBtn.SetVisible(any_selected);
}

void Vetra::AllBtn_Click() {
  HandlerScope scope(*this);
  ListText.clear();
  c_.Rtb1.SetText("");
  // A pure toggle: it ignores the current selection and survives opening
  // another database.
  AllSel = static_cast<Truth>(~AllSel);
  if (AllSel != kFalse) {
    c_.ShoBtn.SetVisible(true);
  } else {
    CanclBtn_Click();
    c_.ShoBtn.SetVisible(false);
  }
  ListBusy = kTrue;
  const int count = c_.Lbx.Count();
  for (int i = 0; i < count; ++i) c_.Lbx.SetSelected(i, AllSel != kFalse);
  ListBusy = kFalse;
}

}  // namespace azl
