// The Yes/No question of the message box: No is the default and what
// Escape gives; Yes answers true. Driven on Qt's own box, as the user
// would answer it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "windows/qt/message_box_adapter.h"

namespace {

// Answers the next modal box with the button `answer`, and notes whether
// No was its default and its text as shown.
struct Answerer {
  QMessageBox::StandardButton answer;
  bool noWasDefault = false;
  QString text;
  void armed() {
    QTimer::singleShot(0, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      noWasDefault = box->defaultButton() == box->button(QMessageBox::No);
      text = box->text();
      if (answer == QMessageBox::Escape) {
        box->reject();
      } else {
        box->button(answer)->click();
      }
    });
  }
};

TEST(MessageBoxAdapter, AYesNoQuestionDefaultsToNo) {
  struct Case {
    QMessageBox::StandardButton answer;
    bool yes;
  };
  for (const Case c : {Case{QMessageBox::Yes, true}, Case{QMessageBox::No, false},
                       Case{QMessageBox::Escape, false}}) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    azl::ui::MessageBoxAdapter box(nullptr);
    Answerer user{c.answer};
    user.armed();
    EXPECT_EQ(box.AskYesNo("Change them to Null now?"), c.yes);
    EXPECT_TRUE(user.noWasDefault);
    EXPECT_EQ(user.text, QStringLiteral("Change them to Null now?"));
  }
}

TEST(MessageBoxAdapter, TheQuestionGoesThroughItsAsker) {
  azl::ui::MessageBoxAdapter box(nullptr);
  QString asked;
  box.setAsker([&asked](QWidget*, const QString& text) {
    asked = text;
    return true;
  });
  EXPECT_TRUE(box.AskYesNo("x"));
  EXPECT_EQ(asked, QStringLiteral("x"));
}

}  // namespace
