#include "editor/vetra_events.h"

#include <algorithm>

namespace azl {
namespace {

// Element 1 of the control arrays GoBtn and ZLF passes its index.
constexpr EventBinding kBindings[] = {
    {"OpenDb", ControlEvent::kClick, [](Vetra& v, const EventArgs&) { v.OpenDb_Click(); }},
    {"ExitPrg", ControlEvent::kClick, [](Vetra& v, const EventArgs&) { v.ExitPrg_Click(); }},
    {"ClosBtn", ControlEvent::kClick, [](Vetra& v, const EventArgs&) { v.ClosBtn_Click(); }},
    {"Lbx", ControlEvent::kClick, [](Vetra& v, const EventArgs&) { v.Lbx_Click(); }},
    {"AllBtn", ControlEvent::kClick, [](Vetra& v, const EventArgs&) { v.AllBtn_Click(); }},
    {"ShoBtn", ControlEvent::kClick, [](Vetra& v, const EventArgs&) { v.ShoBtn_Click(); }},
    {"GoBtn(1)", ControlEvent::kClick, [](Vetra& v, const EventArgs&) { v.GoBtn_Click(1); }},
    {"ZLF(1)", ControlEvent::kClick, [](Vetra& v, const EventArgs&) { v.ZLF_Click(1); }},
    {"ZLF(2)", ControlEvent::kClick, [](Vetra& v, const EventArgs&) { v.ZLF_Click(2); }},
    {"ALZ", ControlEvent::kClick, [](Vetra& v, const EventArgs&) { v.ALZ_Click(); }},
    {"CanclBtn", ControlEvent::kClick, [](Vetra& v, const EventArgs&) { v.CanclBtn_Click(); }},
    {"Rtb1", ControlEvent::kMouseUp,
     [](Vetra& v, const EventArgs& a) { v.RTB1_MouseUp(a.button, a.shift, a.x, a.y); }},
    {"Vetra", ControlEvent::kFilesGiven, [](Vetra& v, const EventArgs& a) { v.OpenGivenFiles(a.files); }},
};

}  // namespace

std::span<const EventBinding> VetraEvents() { return kBindings; }

const EventBinding* FindEventBinding(std::string_view control, ControlEvent event) {
  const auto found = std::find_if(std::begin(kBindings), std::end(kBindings), [&](const EventBinding& b) {
    return b.event == event && control == b.control;
  });
  return found != std::end(kBindings) ? found : nullptr;
}

}  // namespace azl
