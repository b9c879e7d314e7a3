// A widget's visibility and a label's caption as the editor's Visible and
// Label. Neither raises anything the logic handles.
#ifndef AZLEDIT_WINDOWS_QT_WIDGET_ADAPTERS_H_
#define AZLEDIT_WINDOWS_QT_WIDGET_ADAPTERS_H_

#include "editor/controls.h"

class QLabel;
class QWidget;

namespace azl::ui {

class VisibleAdapter final : public azl::Visible {
 public:
  // REQUIRES: widget outlives this adapter.
  explicit VisibleAdapter(QWidget* widget) : widget_(widget) {}

  // The widget's own setting: a control inside a hidden panel counts as
  // visible when it has been shown, as its Visible property would.
  bool IsVisible() const override;
  void SetVisible(bool visible) override;

 private:
  QWidget* widget_;
};

class LabelAdapter final : public azl::Label {
 public:
  // REQUIRES: label outlives this adapter.
  explicit LabelAdapter(QLabel* label) : label_(label) {}

  std::string Caption() const override;
  // Resizes an auto-size label to its new caption (see autoSize()).
  void SetCaption(const std::string& caption) override;

 private:
  QLabel* label_;
};

// Marks a label as auto-sized: its size follows its caption. With word wrap
// the width stays and the height fits the wrapped text; without, both fit.
void setAutoSize(QLabel* label, bool on);
// Applies the rule above once; does nothing for a label not so marked.
void autoSize(QLabel* label);

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_WIDGET_ADAPTERS_H_
