// FileFactsView: what is shown of a file no viewer opens in its place (an office document, sound or
// video in the panel): the icon of its type, its name, type, size and last change.
#pragma once

#include <QWidget>
#include <string>

class QLabel;

namespace quillane {

class Env;

class FileFactsView : public QWidget {
  Q_OBJECT

 public:
  explicit FileFactsView(QWidget* parent = nullptr);

  void Show(Env& env, const std::string& path, const QString& mime_type, const QString& type_name);
  QString Text() const;

 private:
  QLabel* icon_;
  QLabel* facts_;
};

}  // namespace quillane
