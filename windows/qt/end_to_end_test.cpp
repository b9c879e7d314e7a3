// The real window on a copy of a real database: open it through the file
// dialog, select tables, list their fields, update them, flip one field by
// clicking its line, and check the listing, the file through our engine and
// the file through mdbtools.
//
// It needs an engine that reads and writes; until then it skips itself.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "dbengine/engine.h"
#include "tests/mdbtools.h"
#include "tests/test_support.h"
#include "windows/qt/listing_view.h"
#include "windows/qt/vetra_window.h"

namespace {

using azl::testing::DataFile;
using azl::testing::MdbPropAllowZeroLength;
using azl::testing::ScratchCopy;

constexpr char kFixture[] = "real/jet4-4-tables-azl-mixed.mdb";

std::shared_ptr<azl::Field> FindField(azl::Database& db, const char* table, const char* name) {
  for (const auto& field : db.FindTableDef(table)->Fields()) {
    if (field->Name() == name) return field;
  }
  return nullptr;
}

// Why this test cannot run yet, if the engine cannot open or write a copy of
// the fixture; nothing when it can.
std::optional<std::string> EngineNotReady() {
  ScratchCopy probe(DataFile(kFixture));
  try {
    auto db = azl::NewJetEngine()->OpenDatabase(probe.str());
    auto field = FindField(*db, "Table1", "A");
    if (field == nullptr) return std::nullopt;  // let the test itself fail
    field->SetAllowZeroLength(static_cast<azl::Truth>(~field->AllowZeroLength()));
  } catch (const azl::EngineError& error) {
    const bool placeholder = error.text().find("not built yet") != std::string::npos;
    const bool cannotWrite = error.number() == azl::ErrorNumber::kInvalidOperation &&
                             error.text().find("not yet supported") != std::string::npos;
    if (placeholder || cannotWrite) return error.text();
  }
  return std::nullopt;
}

class EndToEnd : public ::testing::Test {
 protected:
  template <typename T>
  T* find(const char* name) {
    return window_.findChild<T*>(QLatin1String(name));
  }
  QString listing() { return find<azl::ui::ListingEdit>("Rtb1")->toPlainText(); }
  void clickItem(int row, Qt::KeyboardModifiers modifiers = {}) {
    auto* list = find<QListWidget>("Lbx");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(list->item(row)).center());
  }
  void clickValueOfLine(int line) {
    auto* rtb1 = find<azl::ui::ListingEdit>("Rtb1");
    const int lineFeed = rtb1->lineStart(line + 1) - 1;
    QTest::mouseClick(rtb1->viewport(), Qt::LeftButton, {}, rtb1->caretRect(lineFeed - 2).center());
  }

  azl::ui::VetraWindow window_{azl::NewJetEngine()};
  QStringList messages_;
};

TEST_F(EndToEnd, OpenShowUpdateAndPickOnARealFile) {
  if (auto why = EngineNotReady()) GTEST_SKIP() << "engine not ready: " << *why;
  ScratchCopy copy(DataFile(kFixture));
  const QString path = QString::fromStdString(copy.str());
  window_.fileDialog().setChooser(
      [path](QWidget*, const azl::ui::FileChoice&) { return std::optional(path); });
  window_.messageBox().setShower(
      [this](QWidget*, const QString& text, const QString&) { messages_.push_back(text); });
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));

  // Open: the path shows, the tables are listed, nothing is selected yet.
  window_.findChild<QAction*>(QStringLiteral("OpenDb"))->trigger();
  ASSERT_TRUE(messages_.isEmpty()) << messages_.join(u'|').toStdString();
  EXPECT_EQ(find<QLabel>("lblDBnam")->text(), path);
  auto* list = find<QListWidget>("Lbx");
  ASSERT_EQ(list->count(), 4);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(list->item(row)->text(), QStringLiteral("Table%1").arg(row + 1));
  }
  EXPECT_TRUE(find<QPushButton>("ShoBtn")->isHidden());

  // Table1 and, with Ctrl, Table4; then list their fields.
  clickItem(0);
  clickItem(3, Qt::ControlModifier);
  QTest::mouseClick(find<QPushButton>("ShoBtn"), Qt::LeftButton);
  EXPECT_EQ(listing(), QStringLiteral("[T] A\tFalse\n[T] B\tFalse\n[T] name\tFalse\n"));
  EXPECT_TRUE(find<QWidget>("ALZfram")->isVisible());

  // Text and memo fields, allowed: every listed field becomes True.
  QTest::mouseClick(find<QCheckBox>("ZLF(2)"), Qt::LeftButton);
  QTest::mouseClick(find<QPushButton>("GoBtn(1)"), Qt::LeftButton);
  EXPECT_EQ(listing(), QStringLiteral("[T] A\tTrue\n[T] B\tTrue\n[T] name\tTrue\n"));
  if (azl::testing::HaveMdbTools()) {
    EXPECT_EQ(MdbPropAllowZeroLength(copy.str(), "Table1", "A"), "yes");
    EXPECT_EQ(MdbPropAllowZeroLength(copy.str(), "Table1", "B"), "yes");
  }

  // One field by clicking its line: B flips back to False.
  QTest::mouseClick(find<QCheckBox>("OptSing"), Qt::LeftButton);
  clickValueOfLine(1);
  EXPECT_EQ(listing(), QStringLiteral("[T] A\tTrue\n[T] B\tFalse\n[T] name\tTrue\n"));
  if (azl::testing::HaveMdbTools()) {
    EXPECT_EQ(MdbPropAllowZeroLength(copy.str(), "Table1", "A"), "yes");
    EXPECT_EQ(MdbPropAllowZeroLength(copy.str(), "Table1", "B"), "no");
    EXPECT_EQ(MdbPropAllowZeroLength(copy.str(), "Table4", "name"), "yes");
  }
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'|').toStdString();

  // Exit releases the database; the file holds what the listing said, and
  // the table that was not selected is untouched.
  window_.findChild<QAction*>(QStringLiteral("ExitPrg"))->trigger();
  EXPECT_FALSE(window_.isVisible());
  auto db = azl::NewJetEngine()->OpenDatabase(copy.str());
  EXPECT_EQ(FindField(*db, "Table1", "A")->AllowZeroLength(), azl::kTrue);
  EXPECT_EQ(FindField(*db, "Table1", "B")->AllowZeroLength(), azl::kFalse);
  EXPECT_EQ(FindField(*db, "Table4", "name")->AllowZeroLength(), azl::kTrue);
  EXPECT_EQ(FindField(*db, "Table2", "column1")->AllowZeroLength(), azl::kTrue);
  EXPECT_EQ(FindField(*db, "Table3", "b")->AllowZeroLength(), azl::kFalse);
}

}  // namespace

namespace {

TEST_F(EndToEnd, TypedNameOfAMissingFileIsReportedAndTheDialogStartsAfresh) {
  azl::testing::ScratchDir dir;
  const QString missing = QString::fromStdString((dir.path() / "Orders.mdb").string());
  std::vector<QString> offered;
  window_.fileDialog().setChooser([&](QWidget*, const azl::ui::FileChoice& choice) {
    offered.push_back(choice.fileName);
    return std::optional(missing);
  });
  window_.messageBox().setShower(
      [this](QWidget*, const QString& text, const QString&) { messages_.push_back(text); });
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));

  auto* open = window_.findChild<QAction*>(QStringLiteral("OpenDb"));
  open->trigger();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_[0], missing + QStringLiteral("\n\nPath/Filename incorrect"));
  EXPECT_EQ(find<QListWidget>("Lbx")->count(), 0);
  EXPECT_FALSE(find<QWidget>("Fram3")->isVisible());

  open->trigger();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[1], QStringLiteral("*.mdb"));
}

TEST_F(EndToEnd, FileThatIsNoDatabaseIsNamedOnceWithThePlainReasonAndDetailsApart) {
  // A text file, and the first 1000 bytes of a real database (its header
  // page cut short): neither opens, and neither message shows page numbers.
  azl::testing::ScratchDir dir;
  const std::string real = DataFile(kFixture).string();
  const struct {
    const char* name;
    std::function<void(std::ofstream&)> write;
  } kCases[] = {
      {"notes.mdb", [](std::ofstream& out) { out << "shopping list\n"; }},
      {"cut.mdb",
       [&real](std::ofstream& out) {
         std::ifstream in(real, std::ios::binary);
         std::string head(1000, '\0');
         in.read(head.data(), static_cast<std::streamsize>(head.size()));
         out << head;
       }},
  };
  QString details;
  window_.messageBox().setShower([&](QWidget*, const QString& text, const QString& more) {
    messages_.push_back(text);
    details = more;
  });
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir.path() / c.name;
    {
      std::ofstream out(file, std::ios::binary);
      c.write(out);
    }
    const QString path = QString::fromStdString(file.string());
    window_.fileDialog().setChooser(
        [path](QWidget*, const azl::ui::FileChoice&) { return std::optional(path); });
    messages_.clear();
    window_.findChild<QAction*>(QStringLiteral("OpenDb"))->trigger();

    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_[0],
              path + QStringLiteral("\n\nThis file is not an Access database, or it is damaged."));
    EXPECT_EQ(messages_[0].count(path), 1);
    EXPECT_FALSE(messages_[0].contains(QStringLiteral("page")));
    EXPECT_TRUE(details.contains(QStringLiteral("page 0"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("(error 3343)"))) << details.toStdString();
    EXPECT_FALSE(find<QWidget>("Fram3")->isVisible());
  }
}

}  // namespace
