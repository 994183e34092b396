/*
 * Shows a file's icon beside a few lines of plain text, rebuilt from scratch by each Show call.
 * Facts that cannot be had are left out, so the text may shrink to the name alone.
 */
#include "gui/preview/FileFactsView.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>

#include "gui/common/Icons.h"
#include "engine/NumberText.h"
#include "gui/common/Text.h"
#include "platform/Env.h"

namespace quillane {

FileFactsView::FileFactsView(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  icon_ = new QLabel(this);
  facts_ = new QLabel(this);
  // A file name that looks like HTML is shown literally instead of being rendered.
  facts_->setTextFormat(Qt::PlainText);
  facts_->setWordWrap(true);
  facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addStretch(1);
  row->addWidget(icon_);
  row->addWidget(facts_, 2);
  row->addStretch(1);
}

void FileFactsView::Show(Env& env, const std::string& path, const QString& mime_type,
                     const QString& type_name) {
  const QMimeType type = QMimeDatabase().mimeTypeForName(mime_type);
  // Falls back from the type's own theme icon to its generic one, then to the program's icon when
  // the theme has neither.
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull()) icon = OwnIcon("file");
  icon_->setPixmap(icon.pixmap(64, 64));
  FileInfo info;
  const bool known = env.Stat(path, true, info) == 0;
  QString text = QFileInfo(PathText(path)).fileName();
  if (!type_name.isEmpty()) text += QLatin1Char('\n') + type_name;
  if (known) {
    text += QStringLiteral("\n%1 (%2 bytes)")
                .arg(QString::fromStdString(FormatByteSize(info.size)))
                .arg(info.size);
    text += QStringLiteral("\nModified %1").arg(QLocale().toString(
        QDateTime::fromSecsSinceEpoch(info.modified_utc), QLocale::ShortFormat));
  }
  facts_->setText(text);
  // Screen readers get the first line as the name and the whole text as the description.
  setAccessibleName(text.section(QLatin1Char('\n'), 0, 0));
  setAccessibleDescription(text);
}

QString FileFactsView::Text() const {
  return facts_->text();
}

}  // namespace quillane
