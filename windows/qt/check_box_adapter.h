// A QCheckBox as the editor's CheckBox.
//
// The window binds the box's `toggled` signal to its click handler. Qt emits
// `toggled` for a program change (setChecked) as well as for a user click,
// synchronously, so a SetValue that changes the value runs the handler
// nested, before SetValue returns, as the editor's event rules require.
#ifndef AZLEDIT_WINDOWS_QT_CHECK_BOX_ADAPTER_H_
#define AZLEDIT_WINDOWS_QT_CHECK_BOX_ADAPTER_H_

#include "editor/controls.h"

class QCheckBox;

namespace azl::ui {

class CheckBoxAdapter final : public azl::CheckBox {
 public:
  // REQUIRES: box outlives this adapter.
  explicit CheckBoxAdapter(QCheckBox* box) : box_(box) {}

  azl::CheckValue Value() const override;
  void SetValue(azl::CheckValue value) override;
  void SetCaption(const std::string& caption) override;

 private:
  QCheckBox* box_;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_CHECK_BOX_ADAPTER_H_
