#include "windows/vetra_window.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>

#include "editor/handler_guard.h"
#include "windows/look.h"
#include "windows/pictures.h"
#include "windows/program.h"
#include "windows/twips.h"

namespace azl::ui {
namespace {

// Where the window departs from its drawn design. The design was drawn for a
// system whose faces and controls differ from ours, and with our metric
// stand-ins some captions and controls would be cut. The window's outer size
// and every place stay as drawn; only these change, each the least that lets
// every word and border show:
//   - Frame1, the line across the top: as wide as the client area (drawn
//     8925 twips wide, wider than the window).
//   - Fram1, the listing panel: 4815 x 6675 twips (drawn 4740 x 6600), so
//     that the listing's right border and scroll bar, the "Set Individually"
//     box and the heading " Allow Zero Length " lie inside it, and the
//     legend below the listing with its border.
//   - Lbx: as tall as the part of its panel below it, down to a whole number
//     of rows (drawn 4155 twips, taller than its panel), so that every row
//     it has room for shows whole and the current row can be scrolled into
//     sight.
//   - Label1 and Label2, the listing's headings: Arial 11.25 (drawn 12), so
//     that " Allow Zero Length " fits its label on one line.
//   - Label5, the hint under "ALL": 7 points (drawn in the dialog font, 8),
//     so that its words fit its two lines.
constexpr int kFrame1Width = 7395;
constexpr int kFram1Width = 4815;
constexpr int kFram1Height = 6675;
constexpr double kHeadingPoints = 11.25;
constexpr double kHintPoints = 7;

// The height of one row of a list, as its view lays rows out.
int rowHeight(QListWidget* list) {
  const QSignalBlocker quiet(list);
  list->addItem(QStringLiteral("Xy"));
  const int height = list->sizeHintForRow(0);
  delete list->takeItem(0);
  return height;
}

// Factories for the kinds of control in the design. Places and sizes are in
// twips, relative to the container, exactly as the design lists them; a
// control larger than its container is clipped by it, as Qt clips children.

QWidget* makePanel(QWidget* parent, const char* name, int left, int top, int width,
                   int height) {
  auto* panel = new QWidget(parent);  // a borderless picture box
  panel->setObjectName(QLatin1String(name));
  panel->setGeometry(twipsRect(left, top, width, height));
  return panel;
}

// A frame without a caption this thin is drawn as an etched line.
QFrame* makeLine(QWidget* parent, const char* name, int left, int top, int width,
                 int height) {
  auto* line = new QFrame(parent);
  line->setObjectName(QLatin1String(name));
  line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  line->setGeometry(twipsRect(left, top, width, height));
  return line;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, int left,
                  int top, int width, int height) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(twipsRect(left, top, width, height));
  return label;
}

void setSingleBorder(QLabel* label) {
  label->setFrameStyle(QFrame::Box | QFrame::Plain);
  label->setLineWidth(1);
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height, azl::CheckValue value) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QLatin1String(name));
  box->setChecked(value == azl::kChecked);
  box->setGeometry(twipsRect(left, top, width, height));
  return box;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(twipsRect(left, top, width, height));
  return button;
}

}  // namespace

VetraWindow::VetraWindow(std::unique_ptr<azl::DBEngine> engine, QWidget* parent)
    : QMainWindow(parent),
      engine_(std::move(engine)),
      dlg_(this),
      msg_(this),
      password_(this),
      host_(this) {
  setObjectName(QStringLiteral("Vetra"));
  setWindowTitle(kWindowCaption);
  createControls();
  createMenu();
  // The design's client area, below the menu bar, at its place on screen.
  resize(twipsToPixels(7395), twipsToPixels(7380) + menuBar()->sizeHint().height());
  move(twipsToPixels(1665), twipsToPixels(1185));
  logic_ = std::make_unique<azl::Vetra>(controls(), *engine_);
  bindEvents();
}

VetraWindow::~VetraWindow() = default;

azl::VetraControls VetraWindow::controls() {
  return azl::VetraControls{*lbxAdapter_,      *zlf1Adapter_,     *zlf2Adapter_,
                            *alzAdapter_,      *optSingAdapter_,  *rtb1Adapter_,
                            *lblDBnamAdapter_, *fram1Adapter_,    *fram3Adapter_,
                            *shoBtnAdapter_,   *alzFramAdapter_,  dlg_,
                            msg_,              password_,         host_};
}

template <typename Handler>
void VetraWindow::run(Handler handler) {
  // A handler run nested inside another (a box changed by a handler) lets
  // every error pass, so that the outer handler stops there too; only the
  // outermost one reports.
  if (logic_->InHandler()) {
    azl::RunHandler(*logic_, handler);
    return;
  }
  try {
    azl::RunHandler(*logic_, handler);  // reports the engine's errors
  } catch (const std::exception& error) {
    // A fault of ours or of the platform: said plainly rather than let it
    // cross Qt's event dispatch.
    msg_.Show(std::string("Unexpected error: ") + error.what());
  }
}

void VetraWindow::createControls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("VetraClient"));
  setCentralWidget(client);
  client->setFont(designFont(QLatin1String(kDialogFontFamily), kDialogFontPoints));
  const QColor paleYellow = bgrColour(kPaleYellow);

  frame1_ = makeLine(client, "Frame1", 0, 0, kFrame1Width, 45);

  lblDBnam_ = makeLabel(client, "lblDBnam", QStringLiteral("Db name"), 315, 90, 6855, 270);
  setBackColour(lblDBnam_, paleYellow);
  lblDBnam_->setWordWrap(true);
  lblDBnam_->setFont(designFont(QStringLiteral("Arial"), 11.25, /*bold=*/true));
  setAutoSize(lblDBnam_, true);

  fram2_ = makePanel(client, "Fram2", 150, 585, 2160, 2415);
  label4_ = makeLabel(fram2_, "Label4", QStringLiteral(" TABLE NAMES "), 0, 0, 2160, 330);
  setBackColour(label4_, paleYellow);
  setSingleBorder(label4_);
  label4_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label4_->setFont(designFont(QStringLiteral("Arial"), 12));
  lbx_ = new QListWidget(fram2_);
  lbx_->setObjectName(QStringLiteral("Lbx"));
  lbx_->setGeometry(twipsRect(0, 405, 2160, 4155));
  setBackColour(lbx_, paleYellow);
  lbx_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbx_->setSortingEnabled(false);
  // Every row is one line of the same font: the view can place row n without
  // measuring the rows before it, which a run that makes each of thousands
  // of tables current in turn relies on.
  lbx_->setUniformItemSizes(true);
  {
    const int room = fram2_->height() - lbx_->y() - 2 * lbx_->frameWidth();
    const int row = rowHeight(lbx_);
    lbx_->resize(lbx_->width(), room / row * row + 2 * lbx_->frameWidth());
  }

  fram3_ = makePanel(client, "Fram3", 150, 3045, 2160, 870);
  fram3_->hide();
  allBtn_ = makeButton(fram3_, "AllBtn", QStringLiteral("ALL"), 0, 75, 870, 300);
  shoBtn_ = makeButton(fram3_, "ShoBtn", QStringLiteral("SHOW FIELDS"), 1110, 75, 1050, 300);
  shoBtn_->hide();
  setBackColour(shoBtn_, bgrColour(kPaleOrange));
  shoBtn_->setFont(designFont(QStringLiteral("Small Fonts"), 6.75));
  label5_ = makeLabel(fram3_, "Label5",
                      QStringLiteral(" Multiple Select. Use mouse  with SHIFT or CTRL keys"),
                      15, 480, 1995, 390);
  setBackColour(label5_, bgrColour(kPaleGreen));
  label5_->setWordWrap(true);
  label5_->setFont(designFont(QLatin1String(kDialogFontFamily), kHintPoints));

  alzFram_ = new QGroupBox(QStringLiteral("ALLOW ZERO LENGTH'S"), client);
  alzFram_->setObjectName(QStringLiteral("ALZfram"));
  alzFram_->setGeometry(twipsRect(150, 4050, 2160, 2370));
  alzFram_->hide();
  alz_ = makeCheckBox(alzFram_, "ALZ", QStringLiteral("        YES"), 180, 240, 1590, 300,
                      azl::kChecked);
  frame3_ = makeLine(alzFram_, "Frame3", 30, 570, 2100, 45);
  zlf1_ = makeCheckBox(alzFram_, "ZLF(1)", QStringLiteral("TEXT FIELDS"), 180, 885, 1590, 300,
                       azl::kChecked);
  zlf2_ = makeCheckBox(alzFram_, "ZLF(2)", QStringLiteral("MEMO FIELDS"), 180, 1290, 1590, 435,
                       azl::kUnchecked);
  goBtn1_ = makeButton(alzFram_, "GoBtn(1)", QStringLiteral("UpDate"), 105, 1815, 780, 405);
  canclBtn_ = makeButton(alzFram_, "CanclBtn", QStringLiteral("Cancel"), 1275, 1815, 780, 405);

  fram1_ = makePanel(client, "Fram1", 2385, 570, kFram1Width, kFram1Height);
  fram1_->hide();
  label1_ = makeLabel(fram1_, "Label1", QStringLiteral(" Field Name "), 15, 0, 1395, 330);
  label2_ = makeLabel(fram1_, "Label2", QStringLiteral(" Allow Zero Length "), 2715, 0, 2040,
                      330);
  for (QLabel* heading : {label1_, label2_}) {
    setBackColour(heading, paleYellow);
    setSingleBorder(heading);
    // The headings sit on one line: their captions never change, and a
    // wrapped word would drop under the listing.
    heading->setFont(designFont(QStringLiteral("Arial"), kHeadingPoints));
  }
  rtb1_ = new ListingEdit(fram1_);
  rtb1_->setObjectName(QStringLiteral("Rtb1"));
  rtb1_->setGeometry(twipsRect(30, 375, 4785, 5895));
  rtb1_->setFont(designFont(QStringLiteral("Courier New"), 9.75));
  label3_ = makeLabel(fram1_, "Label3", QStringLiteral(" [T] = TEXT   [ M] = MEMO "), 45, 6300,
                      1905, 270);
  setBackColour(label3_, paleYellow);
  setSingleBorder(label3_);
  label3_->setFont(designFont(QStringLiteral("Arial"), 8.25));
  setAutoSize(label3_, true);
  autoSize(label3_);
  optSing_ = makeCheckBox(fram1_, "OptSing", QStringLiteral("Set Individually"), 3195, 6300,
                          1605, 270, azl::kUnchecked);
  // The system's application-workspace colour: Qt paints the workspace of
  // its multiple-document area with the palette's Dark role.
  setBackColour(optSing_, optSing_->palette().color(QPalette::Dark));

  closBtn_ = makeButton(client, "ClosBtn", QString(), 165, 6675, 525, 465);
  closBtn_->setIcon(QPixmap::fromImage(closePicture(false)));
  closBtn_->setIconSize(QSize(32, 32));
  // The second picture shows while the button is held down.
  connect(closBtn_, &QPushButton::pressed, closBtn_,
          [this] { closBtn_->setIcon(QPixmap::fromImage(closePicture(true))); });
  connect(closBtn_, &QPushButton::released, closBtn_,
          [this] { closBtn_->setIcon(QPixmap::fromImage(closePicture(false))); });
  closLbl_ = makeLabel(client, "ClosLbl", QStringLiteral("CLOSE"), 795, 6810, 525, 195);
  setAutoSize(closLbl_, true);
  autoSize(closLbl_);

  // Keyboard focus order. The panels take no focus of their own here: they
  // hold nothing to type into, so the order runs over their controls.
  QWidget* const focusOrder[] = {rtb1_,    lbx_,  zlf1_,   zlf2_,  goBtn1_,  canclBtn_,
                                 alz_,     allBtn_, shoBtn_, closBtn_, optSing_};
  for (std::size_t i = 1; i < std::size(focusOrder); ++i) {
    setTabOrder(focusOrder[i - 1], focusOrder[i]);
  }

  lbxAdapter_ = std::make_unique<ListBoxAdapter>(lbx_);
  zlf1Adapter_ = std::make_unique<CheckBoxAdapter>(zlf1_);
  zlf2Adapter_ = std::make_unique<CheckBoxAdapter>(zlf2_);
  alzAdapter_ = std::make_unique<CheckBoxAdapter>(alz_);
  optSingAdapter_ = std::make_unique<CheckBoxAdapter>(optSing_);
  rtb1Adapter_ = std::make_unique<ListingViewAdapter>(rtb1_);
  lblDBnamAdapter_ = std::make_unique<LabelAdapter>(lblDBnam_);
  fram1Adapter_ = std::make_unique<VisibleAdapter>(fram1_);
  fram3Adapter_ = std::make_unique<VisibleAdapter>(fram3_);
  shoBtnAdapter_ = std::make_unique<VisibleAdapter>(shoBtn_);
  alzFramAdapter_ = std::make_unique<VisibleAdapter>(alzFram_);
}

void VetraWindow::createMenu() {
  QMenu* dbm = menuBar()->addMenu(QStringLiteral("DataBase"));
  dbm->setObjectName(QStringLiteral("Dbm(0)"));
  openDb_ = dbm->addAction(QStringLiteral("OPEN "));
  openDb_->setObjectName(QStringLiteral("OpenDb"));
  QAction* dash2 = dbm->addSeparator();
  dash2->setObjectName(QStringLiteral("Dash2"));
  exitPrg_ = dbm->addAction(QStringLiteral("Exit Program"));
  exitPrg_->setObjectName(QStringLiteral("ExitPrg"));
}

void VetraWindow::bindEvents() {
  Form_Load();
  connect(openDb_, &QAction::triggered, this, [this] { run([this] { logic_->OpenDb_Click(); }); });
  connect(exitPrg_, &QAction::triggered, this, [this] { run([this] { logic_->ExitPrg_Click(); }); });
  connect(closBtn_, &QPushButton::clicked, this, [this] { run([this] { logic_->ClosBtn_Click(); }); });
  connect(lbx_, &QListWidget::itemSelectionChanged, this, [this] { run([this] { logic_->Lbx_Click(); }); }, Qt::DirectConnection);
  connect(allBtn_, &QPushButton::clicked, this, [this] { run([this] { logic_->AllBtn_Click(); }); });
  connect(shoBtn_, &QPushButton::clicked, this, [this] { run([this] { logic_->ShoBtn_Click(); }); });
  connect(goBtn1_, &QPushButton::clicked, this, [this] { run([this] { logic_->GoBtn_Click(1); }); });
  connect(zlf1_, &QCheckBox::toggled, this, [this] { run([this] { logic_->ZLF_Click(1); }); }, Qt::DirectConnection);
  connect(zlf2_, &QCheckBox::toggled, this, [this] { run([this] { logic_->ZLF_Click(2); }); }, Qt::DirectConnection);
  connect(alz_, &QCheckBox::toggled, this, [this] { run([this] { logic_->ALZ_Click(); }); }, Qt::DirectConnection);
  connect(canclBtn_, &QPushButton::clicked, this, [this] { run([this] { logic_->CanclBtn_Click(); }); });
  connect(rtb1_, &ListingEdit::mouseUp, this, [this](int b, int s, int x, int y) { run([&] { logic_->RTB1_MouseUp(b, s, x, y); }); });
}

void VetraWindow::Form_Load() {
  setBackColour(rtb1_, bgrColour(kPaleYellow));
  // One tab stop, so that the value after the tab of every listing line
  // starts in one column, under the heading " Allow Zero Length ".
  rtb1_->setTabStop(twipsToPixels(3600));
}

}  // namespace azl::ui
