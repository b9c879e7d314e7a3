// Runs: the show run ("SHOW FIELDS"), the update run ("UpDate") and the pick
// run, all one walk over the selected tables, and the field pass that decides
// per text or memo field whether to write AllowZeroLength.
//
// Listing line, one per text or memo field, nothing between lines:
//   "[T] " or "[M] ", the field name, a tab, True or False, a line feed.
// The pick (vetra_pick.cpp) parses exactly this shape back.
#include <string>

#include "editor/vetra.h"

namespace azl {
namespace {
constexpr char kTextMark[] = "[T] ";
constexpr char kMemoMark[] = "[M] ";
}  // namespace

void Vetra::GoBtn_Click(std::int16_t index) {
  HandlerScope scope(*this);
  // A pick leaves mode 90 behind; "UpDate" (index 1) must not flip the
  // picked field again but set what the kind boxes say.
  if (index > 0 && UpdMode == kModePick) ModeFromBoxes();
  ListBusy = kTrue;
  c_.Fram1.SetVisible(true);
  ListText.clear();
  PendingWrites.clear();
  Listed.clear();
  c_.Rtb1.SetText("");

  const bool show_run = ShowOnly != kFalse;
  if (!show_run) {
    AlzWant = &c_.ALZ;
    // Mode 0 is left by a show run. The kind boxes may have been changed
    // before it without a later box click, so the mode comes from them
    // rather than a fixed "text only"; with the default boxes that is 10.
    if (UpdMode == kModeShowOnly) ModeFromBoxes();
  } else {
    UpdMode = kModeShowOnly;
  }

  // The fields this run turns off, for the question after it.
  std::vector<TableSettings> disallowed;
  try {
    // Deselecting and reselecting a selected item makes it the current item,
    // whose text names the table. The nested Lbx_Click calls return at once
    // because ListBusy is set, so the selection ends as it was.
    const int count = c_.Lbx.Count();
    for (int i = 0; i < count; ++i) {
      if (!c_.Lbx.Selected(i)) continue;
      c_.Lbx.SetSelected(i, false);
      c_.Lbx.SetSelected(i, true);
      const std::string name = c_.Lbx.CurrentText();
      Tbl = OpenDbOrThrow().FindTableDef(name);
      ScanFields();
    }
    // The update's writes, every table's at once: one bulk write shares its
    // syncs across the tables. The listing then reads back what was written.
    if (!PendingWrites.empty()) {
      std::vector<TableSettings> writes = std::move(PendingWrites);
      PendingWrites.clear();
      OpenDbOrThrow().SetAllowZeroLengths(writes);
      disallowed = Disallowing(writes);
    }
    for (std::shared_ptr<Field>& field : Listed) {
      Fld = std::move(field);
      BuildText();
    }
    Listed.clear();
  } catch (...) {
    // A table that could not be read stops the run there. The writes the
    // tables before it asked for are made, as a run writing field by field
    // would have made them; the failure that stopped the run is the one
    // shown. (A failed bulk write took its writes along, so none is made
    // twice.)
    std::vector<TableSettings> writes = std::move(PendingWrites);
    PendingWrites.clear();
    Listed.clear();
    // Writes made before the failure stay in the file; make them durable as
    // a finished run would, without hiding the failure that stopped it.
    if (!show_run && Db && Db->IsOpen()) {
      try {
        if (!writes.empty()) Db->SetAllowZeroLengths(writes);
      } catch (const EngineError&) {
      }
      try {
        Db->Flush();
      } catch (const EngineError&) {
      }
    }
    throw;
  }
  // One flush per run, not per write: a run may set hundreds of fields.
  if (!show_run && Db && Db->IsOpen()) Db->Flush();

  c_.Rtb1.SetText(ListText);
  ShowOnly = kFalse;
  ListBusy = kFalse;
  if (!disallowed.empty()) OfferEmptyToNull(disallowed);
}

void Vetra::ShoBtn_Click() {
  HandlerScope scope(*this);
  ShowOnly = kTrue;
  GoBtn_Click(0);  // mode 0: nothing is written
  c_.ALZfram.SetVisible(true);
}

void Vetra::ScanFields() {
  for (const std::shared_ptr<Field>& field : Tbl->Fields()) {
    Fld = field;
    const FieldType type = Fld->Type();
    if (type != kTypeMemo && type != kTypeText) continue;

    const Truth current = Fld->AllowZeroLength();
    // 16-bit arithmetic on purpose: base is a truth value (-1/0) while want
    // is a check box value (1/0). base XOR want is 0 only when both are 0,
    // so a field that is already true is acted on even when the allow box is
    // checked (and written with true again), and "Set Individually" makes
    // every field acted on.
    const auto base =
        static_cast<std::int16_t>((c_.OptSing.Value() == kChecked ? kTrue : kFalse) | current);
    const std::int16_t want = AlzWant != nullptr ? AlzWant->Value() : std::int16_t{0};
    const bool acted_on = static_cast<std::int16_t>(base ^ want) != 0;

    if (acted_on) {
      // Modes 10 and 12 are the type codes of text and memo.
      if (UpdMode == kModeTextAndMemo || UpdMode == type) {
        // A calculated field is listed but has no AllowZeroLength: the
        // blanket update passes it over rather than stopping at it. A pick
        // of it is a request for that one field, and its error is shown.
        // The write waits for the run's bulk write (GoBtn_Click).
        if (Fld->HasAllowZeroLength()) {
          if (PendingWrites.empty() || PendingWrites.back().table != Tbl) {
            PendingWrites.push_back({Tbl, {}});
          }
          PendingWrites.back().settings.push_back({Fld->Name(), want != 0 ? kTrue : kFalse});
        }
      } else if (UpdMode == kModePick) {
        if (Fld->Name() == PickName) {
          // A flip, not a set: the bitwise complement of -1 is 0 and of 0
          // is -1. Every selected table's field of this name flips.
          Fld->SetAllowZeroLength(static_cast<Truth>(~Fld->AllowZeroLength()));
        }
      }
    }
    // Listed once the run's writes are made, with the values they leave.
    Listed.push_back(Fld);
  }
}

void Vetra::BuildText() {
  ListText += Fld->Type() == kTypeText ? kTextMark : kMemoMark;
  ListText += Fld->Name();
  ListText += '\t';
  ListText += Fld->AllowZeroLength() != kFalse ? "True" : "False";
  ListText += '\n';
}

}  // namespace azl
