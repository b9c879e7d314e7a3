/*
 * Builds the test window with the design-time presets and routes every control event through the
 * window's table of events. Raise looks up the binding for a control name and event, fails the
 * test when there is none, and runs the bound handler under RunHandler with the event's arguments.
 * Commands name controls as the table does, such as "GoBtn(1)" or "OpenDb". The open commands
 * queue the dialog's answer before raising.
 */
#include "editor/testing/test_window.h"

#include <gtest/gtest.h>

#include "editor/handler_guard.h"

namespace azl::testing {

TestWindow::TestWindow(DBEngine& engine)
    : vetra(VetraControls{Lbx, ZLF1, ZLF2, ALZ, OptSing, Rtb1, lblDBnam, Fram1, Fram3, ShoBtn,
                          ALZfram, Dlg, Msg, Password, Host},
            engine) {
  // Design-time values; panels start hidden (the fakes' default).
  ZLF1.Preset(kChecked);
  ZLF1.SetCaption("TEXT FIELDS");
  ZLF2.Preset(kUnchecked);
  ZLF2.SetCaption("MEMO FIELDS");
  ALZ.Preset(kChecked);
  ALZ.SetCaption("        YES");
  OptSing.Preset(kUnchecked);
  lblDBnam.SetCaption("Db name");
  Dlg.SetFileName("*.mdb");

  ZLF1.BindClick([this] { Raise("ZLF(1)"); });
  ZLF2.BindClick([this] { Raise("ZLF(2)"); });
  ALZ.BindClick([this] { Raise("ALZ"); });
  Lbx.BindClick([this] { Raise("Lbx"); });
  // The mouse-up arguments carry the button; shift, x and y are zero.
  Rtb1.BindMouseUp([this](int button) { Raise("Rtb1", ControlEvent::kMouseUp, EventArgs::MouseUp(button, 0, 0, 0)); });
}

void TestWindow::Raise(std::string_view control, ControlEvent event, const EventArgs& args) {
  const EventBinding* binding = FindEventBinding(control, event);
  // ASSERT_NE returns from Raise when it fails, so a missing binding is never dereferenced.
  ASSERT_NE(binding, nullptr) << control << " has no handler for that event";
  // An engine error the handler throws is reported by RunHandler into Msg and does not leave
  // Raise.
  RunHandler(vetra, [&] { binding->handler(vetra, args); });
}

void TestWindow::OpenFile(const std::string& path) {
  Dlg.ChooseNext(path);
  Raise("OpenDb");
}

void TestWindow::OpenAndCancel() {
  Dlg.CancelNext();
  Raise("OpenDb");
}

void TestWindow::GiveFiles(std::vector<GivenFile> files) {
  // Given files are an event of the window itself, named "Vetra"; the vector is moved into the
  // arguments.
  Raise("Vetra", ControlEvent::kFilesGiven, EventArgs::Files(std::move(files)));
}

void TestWindow::PressShow() { Raise("ShoBtn"); }
void TestWindow::PressUpdate() { Raise("GoBtn(1)"); }
void TestWindow::PressAll() { Raise("AllBtn"); }
void TestWindow::PressCancel() { Raise("CanclBtn"); }
void TestWindow::PressClose() { Raise("ClosBtn"); }
void TestWindow::ChooseExit() { Raise("ExitPrg"); }

}  // namespace azl::testing
