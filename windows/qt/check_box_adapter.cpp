#include "windows/qt/check_box_adapter.h"

#include <QCheckBox>

namespace azl::ui {

azl::CheckValue CheckBoxAdapter::Value() const {
  return box_->isChecked() ? azl::kChecked : azl::kUnchecked;
}

void CheckBoxAdapter::SetValue(azl::CheckValue value) {
  // Only 0 and 1 are produced; greyed (2) would need a tristate box.
  box_->setChecked(value != azl::kUnchecked);
}

void CheckBoxAdapter::SetCaption(const std::string& caption) {
  box_->setText(QString::fromStdString(caption));
}

}  // namespace azl::ui
