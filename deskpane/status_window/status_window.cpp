#include "deskpane/status_window/status_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "deskpane/dialogs/elided_label.h"
#include "deskpane/dialogs/frame_on_screen.h"
#include "deskpane/dialogs/plain_text.h"
#include "deskpane/icons/state_images.h"
#include "deskpane/instance/message_pump.h"
#include "deskpane/instance/single_instance.h"
#include "deskpane/status_window/job_table_model.h"

namespace deskpane {
namespace {

constexpr int kTimerMilliseconds = 500;
constexpr int kInitialTreeWidth = 150;
constexpr int kNarrowest = 100;  // neither the tree nor the list gets narrower
constexpr double kDisabledOpacity = 0.3;

QLabel* bold_caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// A caption above its view, as one pane of the splitter.
QWidget* captioned(const QString& caption, QWidget* view, QWidget* parent) {
  auto* pane = new QWidget(parent);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(bold_caption(caption, pane));
  view->setParent(pane);
  layout->addWidget(view);
  return pane;
}

// The style's picture, faded when disabled: some styles draw a gray picture the same in both
// states, so that a button that cannot act looked as if it could.
QIcon tool_icon(const QIcon& picture) {
  QIcon icon;
  for (int size : {16, 22, 24, 32}) {
    const QPixmap normal = picture.pixmap(size, size);
    QPixmap faded(normal.size());
    faded.setDevicePixelRatio(normal.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(kDisabledOpacity);
    painter.drawPixmap(0, 0, normal);
    painter.end();
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(faded, QIcon::Disabled);
  }
  return icon;
}

QToolButton* speed_button(const QString& hint, QStyle::StandardPixmap picture, QToolBar* bar) {
  auto* button = new QToolButton(bar);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  button->setIcon(tool_icon(bar->style()->standardIcon(picture)));
  button->setEnabled(false);
  bar->addWidget(button);
  return button;
}

}  // namespace

TfrmQSAStatus::TfrmQSAStatus(TcvnObjectMgr& cache, MessagePump& pump, const std::vector<std::string>& arguments,
                             StatusWindowDialogs dialogs)
    : cache_(cache),
      pump_(pump),
      dialogs_(std::move(dialogs)),
      messages_(*this, pump, dialogs_),
      task_manager_watch_(TaskManagerWatch::through_library([this] { return waiting_jobs() != 0; })) {
  setObjectName("frmQSAStatus");
  keep_frame_on_screen(*this);
  setWindowTitle(QString::fromUtf8(kStatusWindowTitle.data(), static_cast<int>(kStatusWindowTitle.size())));
  setWindowIcon(program_icon());
  build_controls();
  build_menus();
  RestoreSettings();
  FormCreate(arguments);
  register_window();
}

TfrmQSAStatus::~TfrmQSAStatus() { SaveSettings(); }

void TfrmQSAStatus::build_controls() {
  pnlToolbar_ = addToolBar("Toolbar");
  pnlToolbar_->setObjectName("pnlToolbar");
  pnlToolbar_->setMovable(false);
  btnDocCancel_ = speed_button("Cancel", QStyle::SP_DialogCancelButton, pnlToolbar_);
  btnDocDelete_ = speed_button("Delete", QStyle::SP_TrashIcon, pnlToolbar_);
  btnDocProperties_ = speed_button("Properties", QStyle::SP_FileDialogDetailedView, pnlToolbar_);
  btnDocReprint_ = speed_button("Reprint", QStyle::SP_BrowserReload, pnlToolbar_);

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setHandleWidth(2);
  splitter_->setChildrenCollapsible(false);
  tvwQueues_ = new QTreeWidget;
  tvwQueues_->setObjectName("tvwQueues");
  tvwQueues_->setHeaderHidden(true);
  tvwQueues_->setRootIsDecorated(false);
  tvwQueues_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvwJobs_ = new QTreeView;
  lvwJobs_->setObjectName("lvwJobs");
  jobs_ = new JobTableModel(lvwJobs_);
  lvwJobs_->setModel(jobs_);
  lvwJobs_->setRootIsDecorated(false);
  lvwJobs_->setUniformRowHeights(true);  // rows are laid out without asking each for its size
  lvwJobs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvwJobs_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvwJobs_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvwJobs_->setColumnWidth(kNameColumn, 120);
  lvwJobs_->setColumnWidth(kStatusColumn, 120);
  // Wide enough for a short date and time.
  for (int column : {kStartedColumn, kScheduledColumn, kCompletedColumn}) lvwJobs_->setColumnWidth(column, 165);
  // The names take the width the other columns leave; a click on a header orders the list by
  // that column (newest submission first until then; the model tells each column's first order).
  lvwJobs_->header()->setStretchLastSection(false);
  lvwJobs_->header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
  lvwJobs_->header()->setMinimumSectionSize(60);
  for (int column = kNameColumn + 1; column < kJobColumnCount; ++column) {
    preferred_widths_.push_back(lvwJobs_->columnWidth(column));
  }
  connect(lvwJobs_->header(), &QHeaderView::sectionResized, this,
          [this](int column, int /*old_width*/, int width) { column_resized(column, width); });
  lvwJobs_->viewport()->installEventFilter(this);
  lvwJobs_->header()->setSectionsClickable(true);
  lvwJobs_->header()->setSortIndicatorShown(true);
  lvwJobs_->header()->setSortIndicator(kStartedColumn, Qt::DescendingOrder);
  connect(lvwJobs_->header(), &QHeaderView::sortIndicatorChanged, this,
          [this](int column, Qt::SortOrder order) { sort_jobs(column, order); });
  lvwJobs_->setContextMenuPolicy(Qt::CustomContextMenu);
  pnlQueues_ = captioned("Virtual Printer Ports", tvwQueues_, splitter_);
  pnlQueues_->setObjectName("pnlQueues");
  QWidget* jobs_pane = captioned("Print Job Information", lvwJobs_, splitter_);
  pnlQueues_->setMinimumWidth(kNarrowest);
  jobs_pane->setMinimumWidth(kNarrowest);
  splitter_->addWidget(pnlQueues_);
  splitter_->addWidget(jobs_pane);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kInitialTreeWidth, 490});
  setCentralWidget(splitter_);
  setContextMenuPolicy(Qt::CustomContextMenu);

  // The outcome and the latest status text come from the store and from printers: plain text.
  panel0_ = plain_label({}, this);
  panel1_ = new ElidedLabel(this);
  panel0_->setObjectName("stsPanel0");
  panel1_->setObjectName("stsPanel1");
  statusBar()->setObjectName("stsMain");
  statusBar()->addWidget(panel0_);
  statusBar()->addWidget(panel1_, 1);
  // Panel 0 is as wide as the queue pane, or wider where its text needs it.
  panel0_->setMinimumWidth(kInitialTreeWidth);
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { panel0_->setMinimumWidth(pnlQueues_->width()); });
  resize(640, 400);

  connect(tvwQueues_, &QTreeWidget::itemSelectionChanged, this, [this] { tvwQueuesClick(); });
  connect(tvwQueues_, &QTreeWidget::itemClicked, this, [this] { tvwQueuesClick(); });
  // Every change of the selection, by mouse or keyboard, shows the selected job.
  connect(lvwJobs_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (list_quiet_) return;
    lvwJobsChange();
    lvwJobsClick();
  });
  connect(lvwJobs_, &QTreeView::clicked, this, [this] { lvwJobsClick(); });
  // The view makes a row current without selecting it when it gets the focus: that is no
  // choice of the user's.
  connect(lvwJobs_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (!list_quiet_ && current.isValid() && lvwJobs_->selectionModel()->isRowSelected(current.row())) lvwJobsClick();
  });
  connect(lvwJobs_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { show_popup(lvwJobs_->viewport()->mapToGlobal(at), true); });
  // The tree's own pop-up: a right click on a queue first selects it.
  tvwQueues_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tvwQueues_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (QTreeWidgetItem* node = tvwQueues_->itemAt(at)) tvwQueues_->setCurrentItem(node);
    show_popup(tvwQueues_->viewport()->mapToGlobal(at), false);
  });
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { show_popup(mapToGlobal(at), false); });

  tmrMain_.setInterval(kTimerMilliseconds);
  connect(&tmrMain_, &QTimer::timeout, this, [this] { tick(); });
  tmrMain_.start();
}

// Where a pop-up asked for with the keyboard opens: at the view's current item, else at its
// top left, in the view's viewport.
QPoint TfrmQSAStatus::keyboard_menu_place(QTreeView* view) const {
  const QModelIndex current = view->currentIndex();
  if (!current.isValid()) return {4, 4};
  // The row's rectangle starts at its first column, whichever column was clicked.
  const QRect rect = view->visualRect(current.siblingAtColumn(std::max(0, view->header()->logicalIndex(0))));
  return rect.isValid() ? QPoint(rect.left() + 16, rect.center().y()) : QPoint(4, 4);
}

void TfrmQSAStatus::register_window() {
  std::error_code ec;
  registration_ = platform::ipc::WindowRegistration::create(pump_.queue(), kStatusWindowClass, kStatusWindowTitle, ec);
}

QAction* TfrmQSAStatus::action(const QString& object_name) const { return findChild<QAction*>(object_name); }

void TfrmQSAStatus::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FillQueueTree();
  // The kept queue's jobs as they are now.
  if (selected_queue()) RefreshJobList();
  lvwJobs_->setFocus();
  RefreshPending_ = false;
}

// The window only hides: the program lives on behind its icon.
void TfrmQSAStatus::closeEvent(QCloseEvent* event) {
  SaveSettings();
  event->accept();
}

void TfrmQSAStatus::show_in_front() {
  show();
  setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

void TfrmQSAStatus::set_toolbar_visible(bool visible) {
  pnlToolbar_->setVisible(visible);
  for (const char* name : {"mniViewToolbar", "mniPopGenVT"}) action(name)->setChecked(visible);
}

void TfrmQSAStatus::set_status_bar_visible(bool visible) {
  statusBar()->setVisible(visible);
  for (const char* name : {"mniViewStatusBar", "mniPopGenVS"}) action(name)->setChecked(visible);
}

}  // namespace deskpane
