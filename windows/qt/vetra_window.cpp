#include "windows/qt/vetra_window.h"

#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>

#include "editor/handler_guard.h"
#include "windows/qt/check_box_adapter.h"
#include "windows/qt/list_box_adapter.h"
#include "windows/qt/listing_view.h"
#include "windows/qt/look.h"
#include "windows/qt/pictures.h"
#include "windows/qt/program.h"
#include "windows/qt/push_button.h"
#include "windows/qt/table_list.h"
#include "windows/qt/twips.h"
#include "windows/qt/widget_adapters.h"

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

// A list drawn taller than its panel: as tall as the panel below its top,
// down to whole rows, so that every row it shows is whole.
void fitToWholeRows(QListWidget* list) {
  const int frame = 2 * list->frameWidth();
  const int room = list->parentWidget()->height() - list->y() - frame;
  const int row = rowHeight(list);
  list->resize(list->width(), room / row * row + frame);
}

// Whether a drag carries local files and nothing else.
bool carriesLocalFiles(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return false;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return false;
  }
  return true;
}

Qt::Alignment alignmentOf(unsigned settings) {
  if ((settings & d::kCentred) != 0) return Qt::AlignHCenter | Qt::AlignTop;
  if ((settings & d::kRightAligned) != 0) return Qt::AlignRight | Qt::AlignTop;
  return Qt::AlignLeft | Qt::AlignTop;
}

}  // namespace

VetraWindow::VetraWindow(std::unique_ptr<azl::DBEngine> engine, QWidget* parent)
    : QMainWindow(parent),
      engine_(std::move(engine)),
      dlg_(this),
      msg_(this),
      password_(this),
      host_(this) {
  setObjectName(QLatin1String(d::kVetraName));
  setWindowTitle(kWindowCaption);
  setAcceptDrops(true);
  createControls();
  createMenu();
  // The design's client area, below the menu bar, at its place on screen.
  resize(twipsToPixels(d::kVetraClientWidth),
         twipsToPixels(d::kVetraClientHeight) + menuBar()->sizeHint().height());
  move(twipsToPixels(d::kVetraLeft), twipsToPixels(d::kVetraTop));
  logic_ = std::make_unique<azl::Vetra>(controls(), *engine_);
  Form_Load();
  bindEvents();
}

VetraWindow::~VetraWindow() = default;

azl::VetraControls VetraWindow::controls() {
  return adapters_.ForVetra(dlg_, msg_, password_, host_);
}

void VetraWindow::raise(const azl::EventBinding& binding, const azl::EventArgs& args) {
  azl::RunEventHandler(*logic_, msg_, [&] { binding.handler(*logic_, args); });
}

// Containers come before their controls in the table, and a control made
// later lies in front of one made earlier, as in the design. Places and
// sizes are in twips relative to the container; a control larger than its
// container is clipped by it, as Qt clips children.
void VetraWindow::createControls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("VetraClient"));
  setCentralWidget(client);
  client->setFont(designFont(d::kDialogFont));

  for (const d::ControlDesign& design : d::kVetraControls) {
    QWidget* container =
        design.container[0] == '\0' ? client : client->findChild<QWidget*>(QLatin1String(design.container));
    QWidget* widget = makeControl(container, design);
    adapters_.Add(design.name, std::make_unique<VisibleAdapter>(widget));
    widget->setObjectName(QLatin1String(design.name));
    widget->setGeometry(twipsRect(design.place));
    if (design.font != nullptr) widget->setFont(designFont(*design.font));
    if (design.back != d::kNoColour) setBackColour(widget, designColour(widget, design.back));
    if (!design.visible) widget->hide();
    // What a control without a caption is for; the others' captions say it.
    if (design.purpose != nullptr) widget->setAccessibleName(QString::fromUtf8(design.purpose));
    if (auto* list = qobject_cast<QListWidget*>(widget)) fitToWholeRows(list);
    // A label that wraps keeps its drawn height until its caption changes.
    auto* label = qobject_cast<QLabel*>(widget);
    if (label != nullptr && !label->wordWrap()) autoSize(label);
  }

  const std::vector<const d::ControlDesign*> focusOrder = d::VetraFocusOrder();
  for (std::size_t i = 1; i < focusOrder.size(); ++i) {
    setTabOrder(client->findChild<QWidget*>(QLatin1String(focusOrder[i - 1]->name)),
                client->findChild<QWidget*>(QLatin1String(focusOrder[i]->name)));
  }
}

QWidget* VetraWindow::makeControl(QWidget* container, const d::ControlDesign& design) {
  const QString caption = QString::fromUtf8(design.caption);
  switch (design.kind) {
    case d::Kind::kLine: {
      auto* line = new QFrame(container);
      line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
      return line;
    }
    case d::Kind::kLabel: {
      auto* label = new QLabel(caption, container);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(alignmentOf(design.settings));
      label->setWordWrap((design.settings & d::kWordWrap) != 0);
      if ((design.settings & d::kBorder) != 0) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(1);
      }
      setAutoSize(label, (design.settings & d::kAutoSize) != 0);
      adapters_.Add(design.name, std::make_unique<LabelAdapter>(label));
      return label;
    }
    case d::Kind::kPanel: {
      // A picture box is a window in front of the labels: opaque, so that a
      // long path wrapping its label never shows through it.
      auto* panel = new QWidget(container);
      panel->setAutoFillBackground(true);
      return panel;
    }
    case d::Kind::kFrame: {
      auto* frame = new QGroupBox(caption, container);
      frame->setAutoFillBackground(true);
      return frame;
    }
    case d::Kind::kListBox: {
      auto* list = new TableList(container);
      list->setSelectionMode(QAbstractItemView::ExtendedSelection);
      list->setSortingEnabled(false);
      // Every row is one line of the same font: the view can place row n
      // without measuring the rows before it, which a run that makes each of
      // thousands of tables current in turn relies on.
      list->setUniformItemSizes(true);
      // A long table name is cut at the list's edge, as the system's list
      // box cuts it: a horizontal scroll bar would take the last row's room.
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      adapters_.Add(design.name, std::make_unique<ListBoxAdapter>(list));
      return list;
    }
    case d::Kind::kButton:
      return new PushButton(caption, container);
    case d::Kind::kPictureButton: {
      auto* button = new PushButton(caption, container);
      button->setIcon(QPixmap::fromImage(closePicture(false)));
      button->setIconSize(QSize(d::kClosePictureSize, d::kClosePictureSize));
      // The second picture shows while the button is held down.
      connect(button, &QPushButton::pressed, button,
              [button] { button->setIcon(QPixmap::fromImage(closePicture(true))); });
      connect(button, &QPushButton::released, button,
              [button] { button->setIcon(QPixmap::fromImage(closePicture(false))); });
      return button;
    }
    case d::Kind::kCheckBox: {
      auto* box = new QCheckBox(caption, container);
      box->setChecked(design.value == azl::kChecked);
      adapters_.Add(design.name, std::make_unique<CheckBoxAdapter>(box));
      return box;
    }
    case d::Kind::kListing: {
      auto* listing = new ListingEdit(container);
      adapters_.Add(design.name, std::make_unique<ListingViewAdapter>(listing));
      return listing;
    }
  }
  return nullptr;
}

void VetraWindow::createMenu() {
  QMenu* dbm = menuBar()->addMenu(QString::fromUtf8(d::kDbm.caption));
  dbm->setObjectName(QLatin1String(d::kDbm.name));
  for (const d::MenuItemDesign& item : d::kDbmItems) {
    const QString caption = QString::fromUtf8(item.caption);
    QAction* action = caption == u"-" ? dbm->addSeparator() : dbm->addAction(caption);
    action->setObjectName(QLatin1String(item.name));
  }
}

void VetraWindow::bindEvents() {
  for (const azl::EventBinding& binding : azl::VetraEvents()) {
    connectEvent(findChild<QObject*>(QLatin1String(binding.control)), binding);
  }
}

// Check boxes and the list are bound to the signals Qt emits for a
// program's change as well as a user's, at once (direct connections), so
// that a change runs its handler nested, as the event rules require.
void VetraWindow::connectEvent(QObject* source, const azl::EventBinding& binding) {
  const azl::EventBinding* bound = &binding;
  if (auto* action = qobject_cast<QAction*>(source)) {
    connect(action, &QAction::triggered, this, [this, bound] { raise(*bound); });
  } else if (auto* box = qobject_cast<QCheckBox*>(source)) {
    connect(box, &QCheckBox::toggled, this, [this, bound] { raise(*bound); }, Qt::DirectConnection);
  } else if (auto* button = qobject_cast<QPushButton*>(source)) {
    connect(button, &QPushButton::clicked, this, [this, bound] { raise(*bound); });
  } else if (auto* list = qobject_cast<QListWidget*>(source)) {
    connect(list, &QListWidget::itemSelectionChanged, this, [this, bound] { raise(*bound); },
            Qt::DirectConnection);
  } else if (auto* listing = qobject_cast<ListingEdit*>(source)) {
    connect(listing, &ListingEdit::mouseUp, this,
            [this, bound](int button, int shift, int x, int y) { raise(*bound, azl::EventArgs::MouseUp(button, shift, x, y)); });
  }
}

void VetraWindow::giveFiles(const QStringList& paths) {
  azl::EventArgs args;
  for (const QString& path : paths) {
    const QFileInfo file(path);
    args.files.push_back({file.absoluteFilePath().toStdString(), file.isDir()});
  }
  raise(*azl::FindEventBinding(d::kVetraName, azl::ControlEvent::kFilesGiven), args);
}

void VetraWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (carriesLocalFiles(event->mimeData())) event->acceptProposedAction();
}

void VetraWindow::dropEvent(QDropEvent* event) {
  if (!carriesLocalFiles(event->mimeData())) return;
  event->acceptProposedAction();
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) paths.push_back(url.toLocalFile());
  giveFiles(paths);
}

void VetraWindow::Form_Load() {
  auto* rtb1 = findChild<ListingEdit*>(QStringLiteral("Rtb1"));
  setBackColour(rtb1, bgrColour(d::kPaleYellow));
  // One tab stop, so that the value after the tab of every listing line
  // starts in one column, under the heading " Allow Zero Length ".
  rtb1->setTabStop(twipsToPixels(d::kListingTabStop));
}

}  // namespace azl::ui
