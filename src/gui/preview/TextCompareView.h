// TextCompareView: two text files side by side, the lines each holds alone marked, scrolled
// together. It reads the first MiB of each file; the differences are found by the core's line
// comparison.
#pragma once

#include <QWidget>
#include <string>

class QLabel;
class QPlainTextEdit;

namespace quillane {

class Env;

class TextCompareView : public QWidget {
  Q_OBJECT

 public:
  explicit TextCompareView(QWidget* parent = nullptr);

  // Shows both files; false when either cannot be read. right_kept: the right one is the file
  // its group keeps (else a marked copy).
  bool Show(Env& env, const std::string& left, const std::string& right, bool right_kept);
  void Clear();

  // The numbers (from 0) of the lines marked on each side, for tests and the status line.
  const std::vector<int>& LeftMarked() const { return left_marked_; }
  const std::vector<int>& RightMarked() const { return right_marked_; }
  QString Summary() const;

  static constexpr qint64 kMaxBytes = 1024 * 1024;

 private:
  QLabel* left_name_;
  QLabel* right_name_;
  QPlainTextEdit* left_;
  QPlainTextEdit* right_;
  QLabel* summary_;
  std::vector<int> left_marked_, right_marked_;
};

}  // namespace quillane
