#include "windows/qt/widget_adapters.h"

#include <QLabel>
#include <QWidget>
#include <algorithm>

namespace azl::ui {
namespace {
constexpr char kAutoSizeProperty[] = "azlAutoSize";
}  // namespace

bool VisibleAdapter::IsVisible() const { return !widget_->isHidden(); }

void VisibleAdapter::SetVisible(bool visible) { widget_->setVisible(visible); }

std::string LabelAdapter::Caption() const { return label_->text().toStdString(); }

void LabelAdapter::SetCaption(const std::string& caption) {
  label_->setText(QString::fromStdString(caption));
  autoSize(label_);
}

void setAutoSize(QLabel* label, bool on) { label->setProperty(kAutoSizeProperty, on); }

void autoSize(QLabel* label) {
  if (!label->property(kAutoSizeProperty).toBool()) return;
  if (label->wordWrap()) {
    // An empty caption still keeps one line's height.
    const int oneLine = label->fontMetrics().height() + 2 * label->frameWidth();
    label->resize(label->width(), std::max(label->heightForWidth(label->width()), oneLine));
  } else {
    label->adjustSize();
  }
}

}  // namespace azl::ui
