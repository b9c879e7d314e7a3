#include "windows/qt/vetra_window.h"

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
#include "windows/qt/look.h"
#include "windows/qt/pictures.h"
#include "windows/qt/program.h"
#include "windows/qt/twips.h"

namespace azl::ui {
namespace {

namespace d = azl::design;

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

QString captionOf(const d::Control& control) { return QString::fromUtf8(control.caption); }

QWidget* makePanel(QWidget* parent, const d::Control& control) {
  auto* panel = new QWidget(parent);  // a borderless picture box
  panel->setObjectName(QLatin1String(control.name));
  panel->setGeometry(twipsRect(control.place));
  return panel;
}

// A frame without a caption this thin is drawn as an etched line.
QFrame* makeLine(QWidget* parent, const d::Control& control) {
  auto* line = new QFrame(parent);
  line->setObjectName(QLatin1String(control.name));
  line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  line->setGeometry(twipsRect(control.place));
  return line;
}

QLabel* makeLabel(QWidget* parent, const d::Control& control) {
  auto* label = new QLabel(captionOf(control), parent);
  label->setObjectName(QLatin1String(control.name));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(twipsRect(control.place));
  return label;
}

void setSingleBorder(QLabel* label) {
  label->setFrameStyle(QFrame::Box | QFrame::Plain);
  label->setLineWidth(1);
}

QCheckBox* makeCheckBox(QWidget* parent, const d::Control& control, azl::CheckValue value) {
  auto* box = new QCheckBox(captionOf(control), parent);
  box->setObjectName(QLatin1String(control.name));
  box->setChecked(value == azl::kChecked);
  box->setGeometry(twipsRect(control.place));
  return box;
}

QPushButton* makeButton(QWidget* parent, const d::Control& control) {
  auto* button = new QPushButton(captionOf(control), parent);
  button->setObjectName(QLatin1String(control.name));
  button->setGeometry(twipsRect(control.place));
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
  resize(twipsToPixels(d::kVetraClientWidth),
         twipsToPixels(d::kVetraClientHeight) + menuBar()->sizeHint().height());
  move(twipsToPixels(d::kVetraLeft), twipsToPixels(d::kVetraTop));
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
  azl::RunEventHandler(*logic_, msg_, handler);
}

void VetraWindow::createControls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("VetraClient"));
  setCentralWidget(client);
  client->setFont(designFont(d::kDialogFont));
  const QColor paleYellow = bgrColour(kPaleYellow);

  frame1_ = makeLine(client, d::kFrame1);

  lblDBnam_ = makeLabel(client, d::kLblDBnam);
  setBackColour(lblDBnam_, paleYellow);
  lblDBnam_->setWordWrap(true);
  lblDBnam_->setFont(designFont(d::kLblDBnamFont));
  setAutoSize(lblDBnam_, true);

  fram2_ = makePanel(client, d::kFram2);
  label4_ = makeLabel(fram2_, d::kLabel4);
  setBackColour(label4_, paleYellow);
  setSingleBorder(label4_);
  label4_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label4_->setFont(designFont(d::kLabel4Font));
  lbx_ = new QListWidget(fram2_);
  lbx_->setObjectName(QLatin1String(d::kLbx.name));
  lbx_->setGeometry(twipsRect(d::kLbx.place));
  setBackColour(lbx_, paleYellow);
  lbx_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbx_->setSortingEnabled(false);
  // Every row is one line of the same font: the view can place row n without
  // measuring the rows before it, which a run that makes each of thousands
  // of tables current in turn relies on.
  lbx_->setUniformItemSizes(true);
  // A long table name is cut at the list's edge, as the system's list box
  // cuts it: a horizontal scroll bar would take the room of the last row.
  lbx_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  {
    const int room = fram2_->height() - lbx_->y() - 2 * lbx_->frameWidth();
    const int row = rowHeight(lbx_);
    lbx_->resize(lbx_->width(), room / row * row + 2 * lbx_->frameWidth());
  }

  fram3_ = makePanel(client, d::kFram3);
  fram3_->hide();
  allBtn_ = makeButton(fram3_, d::kAllBtn);
  shoBtn_ = makeButton(fram3_, d::kShoBtn);
  shoBtn_->hide();
  setBackColour(shoBtn_, bgrColour(kPaleOrange));
  shoBtn_->setFont(designFont(d::kShoBtnFont));
  label5_ = makeLabel(fram3_, d::kLabel5);
  setBackColour(label5_, bgrColour(kPaleGreen));
  label5_->setWordWrap(true);
  label5_->setFont(designFont(d::kLabel5Font));

  alzFram_ = new QGroupBox(captionOf(d::kALZfram), client);
  alzFram_->setObjectName(QLatin1String(d::kALZfram.name));
  alzFram_->setGeometry(twipsRect(d::kALZfram.place));
  alzFram_->hide();
  alz_ = makeCheckBox(alzFram_, d::kALZ, azl::kChecked);
  frame3_ = makeLine(alzFram_, d::kFrame3);
  zlf1_ = makeCheckBox(alzFram_, d::kZLF1, azl::kChecked);
  zlf2_ = makeCheckBox(alzFram_, d::kZLF2, azl::kUnchecked);
  goBtn1_ = makeButton(alzFram_, d::kGoBtn1);
  canclBtn_ = makeButton(alzFram_, d::kCanclBtn);

  fram1_ = makePanel(client, d::kFram1);
  fram1_->hide();
  label1_ = makeLabel(fram1_, d::kLabel1);
  label2_ = makeLabel(fram1_, d::kLabel2);
  for (QLabel* heading : {label1_, label2_}) {
    setBackColour(heading, paleYellow);
    setSingleBorder(heading);
    // The headings sit on one line: their captions never change, and a
    // wrapped word would drop under the listing.
    heading->setFont(designFont(d::kListingHeadingFont));
  }
  rtb1_ = new ListingEdit(fram1_);
  rtb1_->setObjectName(QLatin1String(d::kRtb1.name));
  rtb1_->setGeometry(twipsRect(d::kRtb1.place));
  rtb1_->setFont(designFont(d::kRtb1Font));
  label3_ = makeLabel(fram1_, d::kLabel3);
  setBackColour(label3_, paleYellow);
  setSingleBorder(label3_);
  label3_->setFont(designFont(d::kLabel3Font));
  setAutoSize(label3_, true);
  autoSize(label3_);
  optSing_ = makeCheckBox(fram1_, d::kOptSing, azl::kUnchecked);
  // The system's application-workspace colour: Qt paints the workspace of
  // its multiple-document area with the palette's Dark role.
  setBackColour(optSing_, optSing_->palette().color(QPalette::Dark));

  closBtn_ = makeButton(client, d::kClosBtn);
  closBtn_->setIcon(QPixmap::fromImage(closePicture(false)));
  closBtn_->setIconSize(QSize(d::kClosePictureSize, d::kClosePictureSize));
  // The second picture shows while the button is held down.
  connect(closBtn_, &QPushButton::pressed, closBtn_,
          [this] { closBtn_->setIcon(QPixmap::fromImage(closePicture(true))); });
  connect(closBtn_, &QPushButton::released, closBtn_,
          [this] { closBtn_->setIcon(QPixmap::fromImage(closePicture(false))); });
  closLbl_ = makeLabel(client, d::kClosLbl);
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
  QMenu* dbm = menuBar()->addMenu(QString::fromUtf8(d::kDbmCaption));
  dbm->setObjectName(QStringLiteral("Dbm(0)"));
  openDb_ = dbm->addAction(QString::fromUtf8(d::kOpenDbCaption));
  openDb_->setObjectName(QStringLiteral("OpenDb"));
  QAction* dash2 = dbm->addSeparator();
  dash2->setObjectName(QStringLiteral("Dash2"));
  exitPrg_ = dbm->addAction(QString::fromUtf8(d::kExitPrgCaption));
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
  rtb1_->setTabStop(twipsToPixels(d::kListingTabStop));
}

}  // namespace azl::ui
