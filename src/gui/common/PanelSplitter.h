// A splitter that sizes one panel (its last widget): the handle is drawn as a shaded bar with a
// grip, lights up under the mouse, and a double click (or a click on the grip) folds the panel
// away and brings it back at the size it had. A rule may refuse sizes the user drags to.
#pragma once

#include <QSplitter>
#include <functional>

namespace quillane {

// Whether a drag may take a panel from its current size to the proposed one: it may shrink only
// while it is at least shrink_from, and grow only below grow_below.
bool AcceptPanelSize(int current, int proposed, int shrink_from, int grow_below);

class PanelSplitter : public QSplitter {
  Q_OBJECT

 public:
  using SizeRule = std::function<bool(int current, int proposed)>;

  PanelSplitter(Qt::Orientation orientation, int grip_count, QWidget* parent = nullptr);

  void SetSizeRule(SizeRule rule) { rule_ = std::move(rule); }
  int PanelSize() const;
  bool PanelFolded() const { return PanelSize() <= 0; }
  int GripCount() const { return grip_count_; }
  // Folds the panel away, or brings it back at the size it had before.
  void TogglePanel();
  // A drag of the panel's handle begins, then moves it (the size rule applies to each step).
  void BeginDrag() { accepted_ = sizes(); }
  void DragHandleTo(int position);

 protected:
  QSplitterHandle* createHandle() override;

 private:
  void Moved();

  int grip_count_;
  SizeRule rule_;
  QList<int> accepted_;
  int remembered_ = 0;
};

}  // namespace quillane
