/*
 * Wires the test window's fake controls directly to Vetra's handlers. The constructor presets the
 * design-time values, which runs no handler, and then binds each click or mouse-up to a lambda
 * that hands the call to Dispatch. Dispatch runs it under RunHandler, so an engine error escaping
 * a handler ends as a message in Msg rather than as an exception in the test.
 */
#include "editor/test_window.h"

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

  // Each binding captures this; the header deletes copying, so the captured pointer always refers
  // to this window.
  ZLF1.BindClick([this] { Dispatch([this] { vetra.ZLF_Click(1); }); });
  ZLF2.BindClick([this] { Dispatch([this] { vetra.ZLF_Click(2); }); });
  ALZ.BindClick([this] { Dispatch([this] { vetra.ALZ_Click(); }); });
  Lbx.BindClick([this] { Dispatch([this] { vetra.Lbx_Click(); }); });
  Rtb1.BindMouseUp([this](int button) {
    // Only the button comes from the fake; shift, x and y are passed as zero.
    Dispatch([this, button] { vetra.RTB1_MouseUp(button, 0, 0, 0); });
  });
}

template <class F>
void TestWindow::Dispatch(F&& handler) {
  RunHandler(vetra, std::forward<F>(handler));
}

void TestWindow::OpenFile(const std::string& path) {
  // The answer is queued before the click because ShowOpen, run inside OpenDb_Click, takes the
  // front of the dialog's queue.
  Dlg.ChooseNext(path);
  Dispatch([this] { vetra.OpenDb_Click(); });
}

void TestWindow::OpenAndCancel() {
  Dlg.CancelNext();
  Dispatch([this] { vetra.OpenDb_Click(); });
}

void TestWindow::PressShow() { Dispatch([this] { vetra.ShoBtn_Click(); }); }
void TestWindow::PressUpdate() { Dispatch([this] { vetra.GoBtn_Click(1); }); }
void TestWindow::PressAll() { Dispatch([this] { vetra.AllBtn_Click(); }); }
void TestWindow::PressCancel() { Dispatch([this] { vetra.CanclBtn_Click(); }); }
void TestWindow::PressClose() { Dispatch([this] { vetra.ClosBtn_Click(); }); }
void TestWindow::ChooseExit() { Dispatch([this] { vetra.ExitPrg_Click(); }); }

}  // namespace azl::testing
