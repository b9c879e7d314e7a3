// The table list adapter over a real QListWidget: one selection signal per
// changed flag, and flags that survive the merging of Qt's selection ranges
// when many items are selected one at a time.
#include <gtest/gtest.h>

#include <QListWidget>

#include "windows/qt/list_box_adapter.h"

namespace {

TEST(ListBoxAdapter, ManySingleSelectionsKeepEveryFlagAndSignalEachChange) {
  QListWidget list;
  list.setSelectionMode(QAbstractItemView::ExtendedSelection);
  azl::ui::ListBoxAdapter lbx(&list);
  int changes = 0;
  QObject::connect(&list, &QListWidget::itemSelectionChanged, [&] { ++changes; });

  for (int i = 0; i < 40; ++i) lbx.AddItem("T" + std::to_string(i));
  EXPECT_EQ(changes, 0) << "adding items runs nothing";
  for (int i = 0; i < 40; i += 2) lbx.SetSelected(i, true);  // 20 separate ranges
  EXPECT_EQ(changes, 20);

  // As a run does: off and on again, which makes the item the current one.
  lbx.SetSelected(10, false);
  lbx.SetSelected(10, true);
  EXPECT_EQ(changes, 22);
  EXPECT_EQ(lbx.CurrentText(), "T10");
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lbx.Selected(i), i % 2 == 0);
  }

  lbx.Clear();
  EXPECT_EQ(changes, 22) << "clearing runs nothing";
  EXPECT_EQ(lbx.Count(), 0);
  EXPECT_EQ(lbx.CurrentText(), "");
}

}  // namespace
