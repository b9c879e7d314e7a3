// A QListWidget as the editor's ListBox.
//
// The window binds the list's `itemSelectionChanged` signal (a direct
// connection) to its click handler. Qt emits it for every change of the
// selection, by a user click or by the program, synchronously, so
// SetSelected runs the handler nested. Clearing and adding items block the
// list's signals: they run nothing.
//
// Speed: Qt keeps a selection as a list of ranges and answers "is row i
// selected?" by walking them. Items selected one at a time ("ALL", or a run
// re-selecting each table) would leave one range per item and make every
// question and change cost the length of the list. After each program change
// the adapter therefore merges the ranges into runs of adjacent rows when
// there are more than a few; that merge changes no item's flag and so runs
// nothing.
#ifndef AZLEDIT_WINDOWS_QT_LIST_BOX_ADAPTER_H_
#define AZLEDIT_WINDOWS_QT_LIST_BOX_ADAPTER_H_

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
  void mergeRanges();

  QListWidget* list_;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_LIST_BOX_ADAPTER_H_
