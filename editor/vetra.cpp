// The window state: construction, the mode taken from the kind boxes, the
// report of an engine error, and the invariants every handler keeps.
//
// The handlers themselves live beside this file, one area each:
// vetra_run.cpp (runs and the field pass), vetra_options.cpp (option boxes
// and reset), vetra_list.cpp (table list), vetra_open.cpp (opening and
// closing), vetra_pick.cpp (picking a field in the listing).
#include "editor/vetra.h"

#include <cassert>
#include <exception>
#include <string>
#include <utility>

namespace azl {

Vetra::Vetra(const VetraControls& controls, DBEngine& engine)
    : c_(controls), engine_(engine) {}

Vetra::~Vetra() = default;

CheckBox& Vetra::ZLF(std::int16_t index) { return index == 1 ? c_.ZLF1 : c_.ZLF2; }

void Vetra::ModeFromBoxes() {
  UpdMode = kModeMemo;
  if (ZLF(1).Value() == kChecked) UpdMode = kModeText;
  if (ZLF(1).Value() == kChecked && ZLF(2).Value() == kChecked) UpdMode = kModeTextAndMemo;
}

void Vetra::ReportEngineError(const EngineError& error) {
  // The run that failed stopped where the engine threw: the writes made so
  // far stay in the file, and the listing keeps the empty text the run
  // started with. Only the flags that would block the next event are reset.
  ListBusy = kFalse;
  ShowOnly = kFalse;
  OptBusy = kFalse;
  c_.Msg.Show("Error " + std::to_string(error.number()) + "\n\n" + error.text());
  if (handler_depth_ == 0) CheckInvariants();
}

void Vetra::LetPendingEventsRun() {
  struct Restore {
    Vetra& vetra;
    int depth;
    ~Restore() { vetra.handler_depth_ = depth; }
  } restore{*this, std::exchange(handler_depth_, 0)};
  c_.Host.DoEvents();
}

Database& Vetra::OpenDbOrThrow() {
  // The engine's own rule: with no handle held, every operation fails.
  if (!Db) throw EngineError(ErrorNumber::kObjectClosed, "No database is open.");
  return *Db;
}

Vetra::HandlerScope::HandlerScope(Vetra& vetra)
    : vetra_(vetra), uncaught_(std::uncaught_exceptions()) {
  ++vetra_.handler_depth_;
}

Vetra::HandlerScope::~HandlerScope() {
  if (vetra_.handler_depth_ > 0) --vetra_.handler_depth_;
  // A handler left by an exception has not finished; its state is checked
  // only after ReportEngineError has made the window usable again.
  if (vetra_.handler_depth_ == 0 && std::uncaught_exceptions() == uncaught_) {
    vetra_.CheckInvariants();
  }
}

void Vetra::CheckInvariants() const {
#ifndef NDEBUG
  // Between events nothing is half done: the guards that tame nested
  // handlers are down, and a run has consumed its show request.
  assert(ListBusy == kFalse);
  assert(OptBusy == kFalse);
  assert(ShowOnly == kFalse);
  assert(UpdMode == kModeShowOnly || UpdMode == kModeTextAndMemo || UpdMode == kModeText ||
         UpdMode == kModeMemo || UpdMode == kModePick);
  // The kind boxes never both end unchecked: ZLF_Click re-checks the other.
  assert(c_.ZLF1.Value() + c_.ZLF2.Value() > 0);
#endif
}

}  // namespace azl
