// The main window's state and every handler of its controls, without a
// display.
//
// One Vetra object lives as long as the main window. It holds the
// window-level variables and reaches the controls through the interfaces of
// editor/controls.h, and the database only through dbengine/engine.h.
//
// Lifetime: the controls, the engine and the host passed to the constructor
// are owned by whoever builds the window; they must outlive this object.
//
// Re-entry: a handler that changes a check box or the list selection runs
// that control's handler nested (see controls.h). ListBusy and OptBusy are
// the only guards against that re-entry.
//
// Errors: only opening a database looks at engine errors. An EngineError
// thrown by any other handler leaves the handler at that point; the layer
// that dispatches events catches it once and calls ReportEngineError
// (RunHandler in editor/handler_guard.h does exactly that).
#ifndef AZLEDIT_EDITOR_VETRA_H_
#define AZLEDIT_EDITOR_VETRA_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/engine.h"
#include "editor/controls.h"

namespace azl {

// Mode codes of UpdMode. 10 and 12 equal the field type codes of text and
// memo, which the field pass compares with directly.
using ModeCode = std::int16_t;
inline constexpr ModeCode kModeShowOnly = 0;
inline constexpr ModeCode kModeTextAndMemo = 1;
inline constexpr ModeCode kModeText = 10;
inline constexpr ModeCode kModeMemo = 12;
inline constexpr ModeCode kModePick = 90;

// A file given to the window rather than chosen in its dialog: a program
// argument, or a file dropped on the window. Whether the name is a folder is
// the platform's to tell.
struct GivenFile {
  std::string path;  // full
  bool folder = false;
};

// The controls the logic touches. ZLF1 and ZLF2 are the kind boxes ZLF(1)
// "TEXT FIELDS" and ZLF(2) "MEMO FIELDS".
struct VetraControls {
  ListBox& Lbx;
  CheckBox& ZLF1;
  CheckBox& ZLF2;
  CheckBox& ALZ;
  CheckBox& OptSing;
  ListingView& Rtb1;
  Label& lblDBnam;
  Visible& Fram1;
  Visible& Fram3;
  Visible& ShoBtn;
  Visible& ALZfram;
  FileDialog& Dlg;
  MessageBox& Msg;
  PasswordPrompt& Password;
  WindowHost& Host;
};

class Vetra {
 public:
  Vetra(const VetraControls& controls, DBEngine& engine);
  ~Vetra();
  Vetra(const Vetra&) = delete;
  Vetra& operator=(const Vetra&) = delete;

  // Handlers, named after the control and event that raise them.
  void GoBtn_Click(std::int16_t index);
  void ShoBtn_Click();
  void ZLF_Click(std::int16_t index);
  void ALZ_Click();
  void CanclBtn_Click();
  void Lbx_Click();
  void AllBtn_Click();
  void OpenDb_Click();
  void ClosBtn_Click();
  void ExitPrg_Click();
  void RTB1_MouseUp(int button, int shift, int x, int y);
  // Files given to the window (the program's arguments, or a drop): one
  // file is opened exactly as "OPEN " opens a file chosen in the dialog;
  // several files, or a folder, get a plain word and change nothing.
  void OpenGivenFiles(const std::vector<GivenFile>& files);

  // Procedures the handlers share.
  void ModeFromBoxes();
  void GetTblNames();
  void ScanFields();
  void BuildText();
  // After an "UpDate" that disallowed zero-length strings in these fields
  // (vetra_empty_to_null.cpp): when they still hold some, one Yes/No
  // question offers to change them to Null now; No changes nothing.
  void OfferEmptyToNull(const std::vector<TableSettings>& disallowed);
  // The settings of writes that disallow, by table.
  static std::vector<TableSettings> Disallowing(const std::vector<TableSettings>& writes);

  // After an engine error escaped a handler: tells the user the error's
  // number and text and leaves the window usable (the busy flags cleared).
  void ReportEngineError(const EngineError& error);

  // The kind box ZLF(index), index 1 or 2.
  CheckBox& ZLF(std::int16_t index);

  // Window-level variables. Public so that tests and the window layer can
  // observe them; only the handlers change them.
  std::unique_ptr<Database> Db;
  std::shared_ptr<TableDef> Tbl;
  std::shared_ptr<Field> Fld;
  std::string ListText;
  // During a run: the update's writes, one entry per table, made at once
  // when every selected table has been scanned; and the text and memo
  // fields to list, in order, once they are made.
  std::vector<TableSettings> PendingWrites;
  std::vector<std::shared_ptr<Field>> Listed;
  std::string InitFile;
  std::string PickName;
  ModeCode UpdMode = kModeShowOnly;
  CheckBox* AlzWant = nullptr;  // the allow box ALZ itself, or null for "false"
  Truth ShowOnly = kFalse;
  Truth ListBusy = kFalse;
  Truth AllSel = kFalse;
  Truth OptBusy = kFalse;

  // The one count of handlers running, nested ones included: each public
  // handler and each dispatch through RunHandler holds a scope while it
  // runs. The invariants are checked when the outermost one ends normally.
  class HandlerScope {
   public:
    explicit HandlerScope(Vetra& vetra);
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

   private:
    Vetra& vetra_;
    int uncaught_;
  };
  // Whether a handler is running: an event raised now runs nested.
  bool InHandler() const { return handler_depth_ > 0; }

 private:
  // The last failure of an open command's steps: number 0 means none.
  struct ErrorState {
    int number = 0;
    std::string text;
  };

  // Runs one step of the open command; a failure is kept in state and the
  // command goes on. Returns whether the step succeeded.
  template <class F>
  static bool Step(ErrorState& state, F&& step);

  // The open command, with the file chosen in the dialog, or given (the
  // name takes the dialog's place: no dialog shows).
  void OpenCommand(const std::string* given);

  // Db, or EngineError(kObjectClosed) when no handle is held.
  Database& OpenDbOrThrow();
  // Opens the dialog's file, asking for a password if the file has one.
  // Returns whether Db now holds it; a failure is left in state.
  bool OpenChosenFile(ErrorState& state);
  // The end of a successful open: path, table list, panel, reset.
  void ShowOpenedFile(ErrorState& state);
  // The end of a failed open: tell the user, show no database.
  void ForgetFailedFile(const ErrorState& state);

  // Lets the platform run the events the user raised meanwhile. Each runs as
  // an event of its own, not nested in the handler that lets it run: it
  // reports its own errors, which never reach this handler.
  void LetPendingEventsRun();

  // Debug builds: the window state holds its invariants between events.
  void CheckInvariants() const;

  VetraControls c_;
  DBEngine& engine_;
  int handler_depth_ = 0;
};

}  // namespace azl

#endif  // AZLEDIT_EDITOR_VETRA_H_
