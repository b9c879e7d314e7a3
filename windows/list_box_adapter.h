// A QListWidget as the editor's ListBox.
//
// The window binds the list's `itemSelectionChanged` signal (a direct
// connection) to its click handler. Qt emits it for every change of the
// selection, by a user click or by the program, synchronously, so
// SetSelected runs the handler nested. Clearing and adding items block the
// list's signals: they run nothing.
#ifndef AZLEDIT_WINDOWS_LIST_BOX_ADAPTER_H_
#define AZLEDIT_WINDOWS_LIST_BOX_ADAPTER_H_

#include "editor/controls.h"

class QListWidget;

namespace azl::ui {

class ListBoxAdapter final : public azl::ListBox {
 public:
  // REQUIRES: list outlives this adapter.
  explicit ListBoxAdapter(QListWidget* list) : list_(list) {}

  void Clear() override;
  void AddItem(const std::string& text) override;
  int Count() const override;
  bool Selected(int index) const override;
  void SetSelected(int index, bool selected) override;
  std::string CurrentText() const override;

 private:
  QListWidget* list_;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_LIST_BOX_ADAPTER_H_
