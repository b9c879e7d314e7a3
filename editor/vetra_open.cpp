// Opening and closing a database: the only handler that looks at errors.
// A file can be chosen in the dialog ("OPEN ") or given to the window (a
// program argument, a drop); both go through the one open command.
//
// From the dialog on, the open command continues past every failing step and
// keeps the last failure (number and text) in an error state, which it
// inspects afterwards: 3024 and 3044 mean the chosen name does not lead to a
// file; any other failure of the open itself leaves the window without a
// database, with a word to the user.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "editor/vetra.h"

namespace azl {
namespace {
constexpr std::string_view kCancelPrefix = "Cancel";
constexpr char kBadPathLine[] = "Path/Filename incorrect";
constexpr char kOneFileAtATime[] = "Please give one database file at a time.";
constexpr char kFolderGiven[] = "This is a folder. Please give one database file.";

// What is wrong with a file the engine would not open, in words for the
// person who chose it. The engine's own text (which names pages and offsets)
// goes to the message's details instead. A damaged header cannot be told from
// a file of another kind, so one sentence covers both.
std::string PlainOpenFailure(int number) {
  switch (number) {
    case ErrorNumber::kNotDatabase:
      return "This file is not an Access database, or it is damaged.";
    case ErrorNumber::kEncryptionUnsupported:
      return "This database is encrypted in a way this program cannot read.";
    case ErrorNumber::kPasswordRequired:
      return "This database needs its password, and the password was not given or is wrong.";
    case ErrorNumber::kInUse:
      // The details name them, as far as the lock file tells.
      return "Someone else has this database open. Try again once they have closed it.";
    case ErrorNumber::kCannotLock:
      return "Whether someone else has this database open cannot be told where it is stored, "
             "so it is not opened for changes.";
    case ErrorNumber::kNoPermission:
      return "You do not have permission to read this file.";
    case ErrorNumber::kIoError:
      return "The file could not be read from the disk.";
    default:
      return "This file could not be opened.";
  }
}
}  // namespace

template <class F>
bool Vetra::Step(ErrorState& state, F&& step) {
  try {
    std::forward<F>(step)();
    return true;
  } catch (const EngineError& error) {
    state = {error.number(), error.text()};
  } catch (const ControlError& error) {
    state = {error.number(), error.text()};
  }
  return false;
}

void Vetra::OpenDb_Click() {
  HandlerScope scope(*this);
  OpenCommand(nullptr);
}

void Vetra::OpenGivenFiles(const std::vector<GivenFile>& files) {
  HandlerScope scope(*this);
  if (files.empty()) return;
  if (files.size() > 1) {
    c_.Msg.Show(kOneFileAtATime);
    return;
  }
  if (files.front().folder) {
    c_.Msg.Show(files.front().path + "\n\n" + kFolderGiven);
    return;
  }
  OpenCommand(&files.front().path);
}

void Vetra::OpenCommand(const std::string* given) {
  if (InitFile.empty()) InitFile = c_.Dlg.FileName();

  // The window shows the file chosen last: close it and clear the window
  // before the dialog. The options frame and boxes keep their state; only a
  // reset hides the frame.
  if (c_.Dlg.FileName() == c_.lblDBnam.Caption()) {
    if (Db && Db->IsOpen()) Db->Close();
    c_.Fram3.SetVisible(false);
    c_.lblDBnam.SetCaption("");
    c_.Fram1.SetVisible(false);
    c_.ShoBtn.SetVisible(false);
    c_.Lbx.Clear();
  }

  // A given name is what the dialog would have returned: the dialog keeps
  // it as its file name from here on, as it keeps a chosen one.
  ErrorState state;
  if (given != nullptr) {
    Step(state, [&] { c_.Dlg.SetFileName(*given); });
  } else {
    Step(state, [&] { c_.Dlg.ShowOpen(); });
  }
  if (std::string_view(state.text).substr(0, kCancelPrefix.size()) == kCancelPrefix) {
    Step(state, [&] { CanclBtn_Click(); });
    return;
  }
  Step(state, [&] { LetPendingEventsRun(); });
  Step(state, [&] {
    c_.Rtb1.SetText("");
    ListText.clear();
  });

  const bool opened = OpenChosenFile(state);

  if (state.number == ErrorNumber::kFileNotFound || state.number == ErrorNumber::kInvalidPath) {
    Step(state, [&] { c_.Msg.Show(c_.Dlg.FileName() + "\n\n" + kBadPathLine); });
    Step(state, [&] { c_.Dlg.SetFileName(InitFile); });
    return;
  }
  if (!opened) {
    ForgetFailedFile(state);
    return;
  }
  ShowOpenedFile(state);
}

bool Vetra::OpenChosenFile(ErrorState& state) {
  std::string path;
  if (!Step(state, [&] { path = c_.Dlg.FileName(); })) return false;
  // On failure Db keeps what it held, which by now is no open database
  // when the window showed one: it was closed before the dialog.
  if (Step(state, [&] { Db = engine_.OpenDatabase(path); })) return true;
  if (state.number != ErrorNumber::kPasswordRequired) return false;

  // The file has a database password. The answer goes to the engine only;
  // a cancel or a wrong answer is a failed open like any other.
  std::optional<std::string> password;
  if (!Step(state, [&] { password = c_.Password.Ask(path); }) || !password) return false;
  ErrorState retry;
  const bool opened = Step(retry, [&] {
    Db = engine_.OpenDatabase(path, OpenOptions{.password = std::move(password)});
  });
  state = retry;
  return opened;
}

void Vetra::ForgetFailedFile(const ErrorState& state) {
  // The file is no database we can read (damaged, locked, encrypted, not
  // Access at all, or its password was not given): name it once, say what is
  // wrong in plain words, keep the engine's words for the details, and show
  // no path as if it were open.
  ErrorState ignored;
  Step(ignored, [&] {
    c_.Msg.ShowWithDetails(c_.Dlg.FileName() + "\n\n" + PlainOpenFailure(state.number),
                           state.text + " (error " + std::to_string(state.number) + ")");
  });
  Step(ignored, [&] { c_.Dlg.SetFileName(InitFile); });
  Step(ignored, [&] { c_.lblDBnam.SetCaption(""); });
  Step(ignored, [&] { c_.Fram3.SetVisible(false); });
  Step(ignored, [&] { c_.Lbx.Clear(); });
  // As after any open that got past the path: the options start afresh.
  Step(ignored, [&] { CanclBtn_Click(); });
  Step(ignored, [&] { c_.ShoBtn.SetVisible(false); });
}

void Vetra::ShowOpenedFile(ErrorState& state) {
  Step(state, [&] { c_.lblDBnam.SetCaption(c_.Dlg.FileName()); });
  Step(state, [&] { c_.Lbx.Clear(); });
  Step(state, [&] { GetTblNames(); });
  Step(state, [&] { c_.Fram3.SetVisible(true); });
  Step(state, [&] { CanclBtn_Click(); });
  // Nothing is selected in a fresh list; the first selection shows it.
  Step(state, [&] { c_.ShoBtn.SetVisible(false); });
}

void Vetra::ClosBtn_Click() {
  HandlerScope scope(*this);
  Db.reset();  // releasing the handle closes the database
  c_.Host.Unload();
}

void Vetra::ExitPrg_Click() {
  HandlerScope scope(*this);
  Db.reset();
  c_.Host.Unload();
}

}  // namespace azl
