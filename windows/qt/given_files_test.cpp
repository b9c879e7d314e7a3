// Files given to the program rather than chosen in its dialog: the file
// named when it starts (azledit FILE) opens once the splash has handed over,
// with no dialog shown; files dropped on the main window open as the open
// command opens a chosen one, and several files or a folder get a word.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "dbengine/engine.h"
#include "tests/test_support.h"
#include "windows/qt/splash_window.h"
#include "windows/qt/vetra_window.h"

namespace {

using azl::testing::DataFile;
using azl::testing::ScratchCopy;
using azl::testing::ScratchDir;

constexpr char kFixture[] = "real/jet4-4-tables-azl-mixed.mdb";
const QStringList kTables = {"Table1", "Table2", "Table3", "Table4"};

QStringList ItemsOf(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text());
  return items;
}

// Records every modal window that shows (a dialog, a message box) and
// closes it, so that a test that shows one fails instead of waiting.
class ModalWatch {
 public:
  ModalWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        seen_.push_back(QString::fromLatin1(modal->metaObject()->className()));
        modal->close();
      }
    });
    timer_.start(20);
  }
  const QStringList& seen() const { return seen_; }

 private:
  QTimer timer_;
  QStringList seen_;
};

TEST(ProgramStart, TheFileGivenOpensAfterTheSplashWithNoDialog) {
  const ScratchCopy database(DataFile(kFixture));
  const QString path = QString::fromStdString(database.str());
  ModalWatch watch;
  QPointer<azl::ui::SplashWindow> splash = new azl::ui::SplashWindow({path});
  splash->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
  splash->Form_activate();
  for (int tick = 0; tick < 13; ++tick) splash->Timer1_Timer();

  azl::ui::VetraWindow* main = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<azl::ui::VetraWindow*>(widget); window && window->isVisible()) {
      main = window;
    }
  }
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(ItemsOf(main->findChild<QListWidget*>(QStringLiteral("Lbx"))), kTables);
  EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("lblDBnam"))->text(), path);
  EXPECT_TRUE(watch.seen().isEmpty()) << watch.seen().join(u',').toStdString();
  main->close();  // deletes itself
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Drop : public ::testing::Test {
 protected:
  Drop() {
    window_.messageBox().setShower(
        [this](QWidget*, const QString& text, const QString&) { messages_.push_back(text); });
    window_.show();
  }

  // Drags `urls` over the window and drops them; returns whether the window
  // took the drag.
  bool drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window_, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window_, &dropped);
    return true;
  }
  QStringList items() { return ItemsOf(window_.findChild<QListWidget*>(QStringLiteral("Lbx"))); }

  azl::ui::VetraWindow window_{azl::NewJetEngine()};
  QStringList messages_;
};

TEST_F(Drop, OneDatabaseFileOpens) {
  const ScratchCopy database(DataFile(kFixture));
  ASSERT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(database.str()))}));
  EXPECT_EQ(items(), kTables);
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u',').toStdString();
}

TEST_F(Drop, SeveralFilesOrAFolderGetAPlainWord) {
  const ScratchCopy database(DataFile(kFixture));
  const QUrl file = QUrl::fromLocalFile(QString::fromStdString(database.str()));
  const ScratchDir folder;
  const QString folderPath = QString::fromStdString(folder.path().string());
  ASSERT_TRUE(drop({file, file}));
  ASSERT_TRUE(drop({QUrl::fromLocalFile(folderPath)}));
  EXPECT_EQ(messages_, (QStringList{"Please give one database file at a time.",
                                    folderPath + "\n\nThis is a folder. Please give one database file."}));
  EXPECT_TRUE(items().isEmpty());
}

TEST_F(Drop, WhatIsNoLocalFileIsNotTaken) {
  EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/shop.mdb"))}));
  EXPECT_TRUE(messages_.isEmpty());
}

}  // namespace
