// The adapters of one window's controls, kept by control name: a window
// layer adds one for each control it makes from the design, by the
// control's kind, and hands the logic the controls it touches
// (VetraControls) from here, so that no layer lists them by hand.
//
// The set owns the adapters; the controls they wrap belong to the window.
#ifndef AZLEDIT_EDITOR_CONTROL_SET_H_
#define AZLEDIT_EDITOR_CONTROL_SET_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "editor/controls.h"
#include "editor/vetra.h"

namespace azl {

class ControlSet {
 public:
  void Add(std::string_view name, std::unique_ptr<CheckBox> control);
  void Add(std::string_view name, std::unique_ptr<ListBox> control);
  void Add(std::string_view name, std::unique_ptr<ListingView> control);
  void Add(std::string_view name, std::unique_ptr<Label> control);
  void Add(std::string_view name, std::unique_ptr<Visible> control);

  // The controls Vetra touches, by their names in the design, with the
  // window's dialogs and host. Throws std::logic_error naming a control
  // that was not added with the interface the logic needs.
  VetraControls ForVetra(FileDialog& dlg, MessageBox& msg, PasswordPrompt& password,
                         WindowHost& host) const;

 private:
  template <class T>
  using ByName = std::map<std::string, std::unique_ptr<T>, std::less<>>;

  template <class T>
  static T& Find(const ByName<T>& controls, std::string_view name);

  ByName<CheckBox> check_boxes_;
  ByName<ListBox> list_boxes_;
  ByName<ListingView> listings_;
  ByName<Label> labels_;
  ByName<Visible> visibles_;
};

}  // namespace azl

#endif  // AZLEDIT_EDITOR_CONTROL_SET_H_
