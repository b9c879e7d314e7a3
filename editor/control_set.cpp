#include "editor/control_set.h"

#include <stdexcept>
#include <utility>

namespace azl {

void ControlSet::Add(std::string_view name, std::unique_ptr<CheckBox> control) {
  check_boxes_[std::string(name)] = std::move(control);
}

void ControlSet::Add(std::string_view name, std::unique_ptr<ListBox> control) {
  list_boxes_[std::string(name)] = std::move(control);
}

void ControlSet::Add(std::string_view name, std::unique_ptr<ListingView> control) {
  listings_[std::string(name)] = std::move(control);
}

void ControlSet::Add(std::string_view name, std::unique_ptr<Label> control) {
  labels_[std::string(name)] = std::move(control);
}

void ControlSet::Add(std::string_view name, std::unique_ptr<Visible> control) {
  visibles_[std::string(name)] = std::move(control);
}

template <class T>
T& ControlSet::Find(const ByName<T>& controls, std::string_view name) {
  const auto found = controls.find(name);
  if (found == controls.end()) {
    throw std::logic_error("the window has no control " + std::string(name) + " of the kind the logic needs");
  }
  return *found->second;
}

VetraControls ControlSet::ForVetra(FileDialog& dlg, MessageBox& msg, PasswordPrompt& password,
                                   WindowHost& host) const {
  return VetraControls{
      .Lbx = Find(list_boxes_, "Lbx"),
      .ZLF1 = Find(check_boxes_, "ZLF(1)"),
      .ZLF2 = Find(check_boxes_, "ZLF(2)"),
      .ALZ = Find(check_boxes_, "ALZ"),
      .OptSing = Find(check_boxes_, "OptSing"),
      .Rtb1 = Find(listings_, "Rtb1"),
      .lblDBnam = Find(labels_, "lblDBnam"),
      .Fram1 = Find(visibles_, "Fram1"),
      .Fram3 = Find(visibles_, "Fram3"),
      .ShoBtn = Find(visibles_, "ShoBtn"),
      .ALZfram = Find(visibles_, "ALZfram"),
      .Dlg = dlg,
      .Msg = msg,
      .Password = password,
      .Host = host,
  };
}

}  // namespace azl
