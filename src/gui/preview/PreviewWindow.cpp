/*
 * Runs a modal window that walks through the grid's rows, showing each file alone or beside the
 * partner from its group. The grid's current row is the source of truth: Open and Step set it,
 * then ShowCurrent reads it back and refreshes everything. The partner appears in a second preview
 * or, for text, in a comparison view that takes the place of both. Marks are written to the grid's
 * model, and done lets go of all files on closing.
 */
#include "gui/preview/PreviewWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "engine/DuplicateGroup.h"
#include "engine/FileRecord.h"
#include "gui/common/Placement.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/preview/ImageView.h"
#ifdef QUILLANE_PREVIEW_MEDIA
#include "gui/preview/MediaView.h"
#endif
#include "gui/preview/PreviewWidget.h"
#include "gui/preview/TextCompareView.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/ResultsView.h"
#include "gui/settings/AppSettings.h"
#include "platform/Env.h"

namespace quillane {

// Serves as the object name and as the key under which the window's placement is stored.
constexpr char kPreviewFormKey[] = "PreviewForm";

PreviewWindow::PreviewWindow(Env& env, ResultsView& grid, AppSettings& settings,
                             Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      env_(env),
      grid_(grid),
      settings_(settings),
      prompter_(prompter),
      views_(new QStackedWidget(this)),
      pair_(new QSplitter(Qt::Horizontal, this)),
      main_(new PreviewWidget(env, PreviewWidget::Place::Window, pair_)),
      partner_(new PreviewWidget(env, PreviewWidget::Place::Window, pair_)),
      text_compare_(new TextCompareView(this)),
      zoom_(new QLabel(this)),
      previous_(new QPushButton(QStringLiteral("Previous"), this)),
      next_(new QPushButton(QStringLiteral("Next"), this)),
      duplicate_(new QCheckBox(QStringLiteral("Mark as duplicate"), this)),
      side_by_side_(new QCheckBox(QStringLiteral("Side by side with the kept file"), this)) {
  setObjectName(QString::fromLatin1(kPreviewFormKey));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setMinimumSize(500, 200);
  resize(1000, 700);
  setSizeGripEnabled(true);
  const bool office = settings_.Prefs().preview_office_files;
  main_->SetOfficeDocuments(office);
  partner_->SetOfficeDocuments(office);
  // Side by side, each picture says whose it is.
  auto named = [this](PreviewWidget* preview, QLabel*& name) {
    auto* box = new QWidget(pair_);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    name = new QLabel(box);
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    // Lets the label shrink below the width of its text; a long name would otherwise keep the
    // splitter from halving the space.
    name->setMinimumWidth(1);
    name->hide();
    // The preview was created as a child of the splitter and moves into the box, so that the
    // caption and the picture form one pane.
    preview->setParent(box);
    layout->addWidget(name);
    layout->addWidget(preview, 1);
    pair_->addWidget(box);
    return box;
  };
  named(main_, main_name_);
  partner_box_ = named(partner_, partner_name_);
  partner_box_->hide();
  views_->addWidget(pair_);
  views_->addWidget(text_compare_);

  // The buttons and boxes take no focus: their keys work wherever the focus is.
  previous_->setFocusPolicy(Qt::NoFocus);
  next_->setFocusPolicy(Qt::NoFocus);
  duplicate_->setFocusPolicy(Qt::NoFocus);
  side_by_side_->setFocusPolicy(Qt::NoFocus);
  previous_->setToolTip(QStringLiteral("Previous file (Page Up, Left)"));
  next_->setToolTip(QStringLiteral("Next file (Page Down, Right)"));
  duplicate_->setToolTip(QStringLiteral("Mark or unmark the file (Enter, C)"));
  side_by_side_->setToolTip(QStringLiteral("Show the file its group keeps beside this one (S)"));
  zoom_->setToolTip(QStringLiteral("Zoom: a left click zooms in, a right click out; + and -, 1 for "
                                   "the actual size, 0 to fit"));
  auto* bottom = new QWidget(this);
  bottom->setFixedHeight(46);
  auto* left = new QHBoxLayout;
  left->addWidget(zoom_);
  left->addStretch(1);
  left->addWidget(previous_);
  auto* right = new QHBoxLayout;
  right->addWidget(next_);
  right->addSpacing(12);
  right->addWidget(duplicate_);
  right->addSpacing(12);
  right->addWidget(side_by_side_);
  right->addStretch(1);
  auto* halves = new QHBoxLayout(bottom);
  halves->addLayout(left, 1);
  halves->addLayout(right, 1);  // the right half is always half of the panel
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(views_, 1);
  column->addWidget(bottom);

  auto key = [this](const QKeySequence& keys, auto run) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, run);
  };
  for (int k : {Qt::Key_PageUp, Qt::Key_Left}) key(QKeySequence(k), [this] { Step(-1); });
  for (int k : {Qt::Key_PageDown, Qt::Key_Right}) key(QKeySequence(k), [this] { Step(1); });
  // As shortcuts, Return and Enter are taken before QDialog could use them to press a default
  // button.
  for (int k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_C}) key(QKeySequence(k), [this] { ToggleMark(); });
  // On many keyboards plus is the shifted equals key, so both zoom in without Shift.
  for (int k : {Qt::Key_Plus, Qt::Key_Equal}) key(QKeySequence(k), [this] { main_->ZoomIn(); });
  key(QKeySequence(Qt::Key_Minus), [this] { main_->ZoomOut(); });
  key(QKeySequence(Qt::Key_1), [this] { main_->ActualSize(); });
  key(QKeySequence(Qt::Key_0), [this] { main_->FitToView(); });
  key(QKeySequence(Qt::Key_S), [this] { side_by_side_->toggle(); });
#ifdef QUILLANE_PREVIEW_MEDIA
  key(QKeySequence(Qt::Key_Space), [this] {
    if (main_->Media() != nullptr && main_->Shown() == PreviewKind::Media) main_->Media()->TogglePlaying();
  });
#endif

  connect(previous_, &QPushButton::clicked, this, [this] { Step(-1); });
  connect(next_, &QPushButton::clicked, this, [this] { Step(1); });
  // clicked, unlike toggled, is not emitted by setChecked, so ShowCurrent can fill in the box
  // without writing a mark back to the grid.
  connect(duplicate_, &QCheckBox::clicked, this, [this](bool checked) {
    if (current_ == nullptr) return;
    if (current_row_ >= 0 && current_row_ < grid_.Model().rowCount())
      grid_.Model().SetChecked(current_row_, checked);
  });
  // toggled is right here, since the S key changes the box through toggle(), which emits no
  // clicked.
  connect(side_by_side_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      ShowPartner();
    } else {
      // Clearing, not just hiding, makes the partner's file free again.
      partner_->Clear();
      partner_box_->hide();
      main_name_->hide();
      text_compare_->Clear();
      views_->setCurrentWidget(pair_);
    }
  });
  connect(main_, &PreviewWidget::ZoomChanged, this, &PreviewWindow::ShowZoom);
  connect(main_, &PreviewWidget::Ready, this, [this](PreviewKind kind) {
    // Other kinds have no zoom to report, so the label is hidden for them.
    zoom_->setVisible(kind == PreviewKind::Image || kind == PreviewKind::Pdf);
    ShowZoom(main_->Zoom());
  });
  // Two pictures side by side keep one zoom and one place.
  connect(&main_->Image(), &ImageView::ViewChanged, &partner_->Image(), &ImageView::FollowView);
  connect(&partner_->Image(), &ImageView::ViewChanged, &main_->Image(), &ImageView::FollowView);
  connect(partner_, &PreviewWidget::Ready, this, [this](PreviewKind kind) {
    // Pictures decode in their own time. A partner that arrives second takes over the main
    // picture's zoom; while the main one is still decoding its kind is Missing and nothing is
    // done.
    if (kind == PreviewKind::Image && main_->Shown() == PreviewKind::Image)
      partner_->Image().FollowView(main_->Image().Zoom(), QPointF(0.5, 0.5));
  });
  ShowZoom(1);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::ShowZoom(double zoom) {
  // Rounds down, with a tiny addition against binary fractions: 0.29 * 100 comes out just below 29
  // and would otherwise read 28%.
  zoom_->setText(QStringLiteral("Zoom Factor: %1%").arg(static_cast<int>(std::floor(zoom * 100 + 1e-9))));
}

void PreviewWindow::Open(int row) {
  if (row < 0 || row >= grid_.Model().rowCount()) return;
  grid_.selectRow(row);
  grid_.setCurrentIndex(grid_.Model().index(row, ResultsModel::kNameColumn));
  // Runs before exec, so a file that is gone gives an error and no empty window.
  if (!ShowCurrent()) return;
  // The stored placement is applied on the first opening; later ones reuse the same dialog object
  // as it was left.
  if (!placed_) {
    ApplyPlacement(*this, settings_.Stored(), kPreviewFormKey, kPreviewFormKey, true);
    placed_ = true;
  }
  exec();
}

bool PreviewWindow::ShowCurrent() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  current_row_ = grid_.currentIndex().row();
  const int rows = grid_.Model().rowCount();
  // With three rows, row 0 disables Previous and row 2 disables Next.
  previous_->setEnabled(current_row_ > 0);
  next_->setEnabled(current_row_ < rows - 1);
  current_ = grid_.Model().RecordAt(current_row_);
  FileInfo info;
  if (current_ == nullptr || env_.Stat(current_->FullPath(), true, info) != 0) {
    // Override cursors stack, so each way out must restore once; here it comes before the error,
    // which would otherwise appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    main_->Clear();
    // On the first opening the window is not on screen yet, so its parent carries the message.
    prompter_.Error(QStringLiteral("File not found!"), isVisible() ? this : parentWidget());
    // A window already open closes, as it has no file to show; one not yet open has nothing to
    // close.
    if (isVisible()) reject();
    return false;
  }
  const std::string path = current_->FullPath();
  setWindowTitle(QStringLiteral("%1 - %2 bytes").arg(PathText(path)).arg(current_->size));
  duplicate_->setChecked(current_->Marked());
  // The file may vanish after the Stat above. Show would then leave the previous picture under the
  // new title.
  if (!main_->Show(path)) main_->Clear();
  if (side_by_side_->isChecked()) ShowPartner();
  QApplication::restoreOverrideCursor();
  return true;
}

void PreviewWindow::ShowPartner() {
  partner_->Clear();
  text_compare_->Clear();
  const FileRecord* partner =
      current_ != nullptr && current_->group != nullptr ? current_->group->PartnerOf(current_) : nullptr;
  // The box stays ticked, so the next file that has a partner is shown side by side again.
  if (partner == nullptr) {
    views_->setCurrentWidget(pair_);
    partner_box_->hide();
    main_name_->hide();
    return;
  }
  const PreviewKind kind = main_->Shown();
  // A comparison that cannot be shown returns false, and the two previews below take over.
  if ((kind == PreviewKind::Text) &&
      text_compare_->Show(env_, current_->FullPath(), partner->FullPath(), !partner->Marked())) {
    views_->setCurrentWidget(text_compare_);
    return;
  }
  views_->setCurrentWidget(pair_);
  // Copies often share their name: the folder they are in tells them apart.
  auto caption = [](const FileRecord& record) {
    // A file a.jpg in folder holiday reads "holiday/a.jpg (kept)", or "(marked)" when it is
    // marked.
    const QFileInfo file(PathText(record.FullPath()));
    return file.dir().dirName() + QLatin1Char('/') + file.fileName() +
           (record.Marked() ? QStringLiteral(" (marked)") : QStringLiteral(" (kept)"));
  };
  main_name_->setText(caption(*current_));
  partner_name_->setText(caption(*partner));
  main_name_->setToolTip(PathText(current_->FullPath()));
  partner_name_->setToolTip(PathText(partner->FullPath()));
  main_name_->show();
  partner_name_->show();
  partner_box_->show();
  partner_->Show(partner->FullPath());
  // Set after the partner's box is shown, so both panes share the width: 1000 pixels become 500
  // and 500.
  pair_->setSizes({pair_->width() / 2, pair_->width() / 2});
}

void PreviewWindow::Step(int rows) {
  const int target = current_row_ + rows;
  // The keys call this directly, so the disabled buttons do not guard the ends of the list.
  if (target < 0 || target >= grid_.Model().rowCount()) return;
  grid_.selectRow(target);
  grid_.setCurrentIndex(grid_.Model().index(target, ResultsModel::kNameColumn));
  ShowCurrent();
}

void PreviewWindow::ToggleMark() {
  if (current_ == nullptr) return;
  // click() flips the box and emits clicked, so the key takes the same path to the model as the
  // mouse.
  duplicate_->click();
}

void PreviewWindow::SavePlacement() {
  const bool maximized = isMaximized();
  // For a maximized window the normal geometry is stored, so that un-maximizing later has a size
  // to return to.
  const QRect frame = maximized ? normalGeometry() : geometry();
  settings_.Write([&](StoreData& stored) {
    // Qualified because the member of the same name hides the free function.
    quillane::SavePlacement(stored, kPreviewFormKey, kPreviewFormKey, frame, maximized);
  });
}

// Accepting, rejecting and closing the dialog all pass through here. The placement is saved while
// the window is still visible, and the files are released before QDialog::done ends exec and the
// caller goes on.
void PreviewWindow::done(int result) {
  if (isVisible()) SavePlacement();
  main_->Clear();
  partner_->Clear();
  text_compare_->Clear();
  QDialog::done(result);
}

}  // namespace quillane
