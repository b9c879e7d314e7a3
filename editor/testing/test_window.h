// A main window for tests: every control a fake, bound to the handlers by
// the window's table of events (editor/vetra_events.h), each event through
// RunHandler, as the window layers bind theirs; started with the
// design-time values the logic relies on.
#ifndef AZLEDIT_EDITOR_TESTING_TEST_WINDOW_H_
#define AZLEDIT_EDITOR_TESTING_TEST_WINDOW_H_

#include <string>
#include <string_view>
#include <vector>

#include "dbengine/engine.h"
#include "editor/testing/fakes.h"
#include "editor/vetra.h"
#include "editor/vetra_events.h"

namespace azl::testing {

class TestWindow {
 public:
  explicit TestWindow(DBEngine& engine);
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  // Commands as the user gives them.
  void OpenFile(const std::string& path);  // "OPEN ", then choosing path
  void OpenAndCancel();
  // Files dropped on the window, or given when the program starts.
  void GiveFiles(std::vector<GivenFile> files);
  void PressShow();
  void PressUpdate();
  void PressAll();
  void PressCancel();
  void PressClose();
  void ChooseExit();
  // Checks "Set Individually" (it has no handler of its own).
  void SetIndividually(bool on) { OptSing.Preset(on ? kChecked : kUnchecked); }

  FakeListBox Lbx;
  FakeCheckBox ZLF1;
  FakeCheckBox ZLF2;
  FakeCheckBox ALZ;
  FakeCheckBox OptSing;
  FakeListingView Rtb1;
  FakeLabel lblDBnam;
  FakeVisible Fram1;
  FakeVisible Fram3;
  FakeVisible ShoBtn;
  FakeVisible ALZfram;
  FakeFileDialog Dlg;
  FakeMessageBox Msg;
  FakePasswordPrompt Password;
  FakeHost Host;
  Vetra vetra;

 private:
  // Runs the handler the table binds to control's event.
  void Raise(std::string_view control, ControlEvent event = ControlEvent::kClick,
             const EventArgs& args = {});
};

}  // namespace azl::testing

#endif  // AZLEDIT_EDITOR_TESTING_TEST_WINDOW_H_
