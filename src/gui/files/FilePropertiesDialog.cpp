/*
 * Reads a file's details once, in the constructor, and shows them as a form of captions and
 * selectable values. The rows are first gathered in facts_ and then turned into labels, so success
 * and failure share the same layout code. Nothing is refreshed while the dialog is open.
 */
#include "gui/files/FilePropertiesDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "engine/NumberText.h"
#include "gui/common/Text.h"
#include "platform/Env.h"

namespace quillane {
namespace {

QString DateText(int64_t utc) {
  // Takes seconds since 1970 in UTC and shows them in local time, in the long format of the
  // program's default locale.
  return QLocale().toString(QDateTime::fromSecsSinceEpoch(utc), QLocale::LongFormat);
}

// "rw-r--r--" and the like.
QString PermissionText(uint32_t mode) {
  QString text;
  // Shifts of 6, 3 and 0 bring the owner's, the group's and the others' three bits to the bottom
  // in turn. For mode 0644 these are 6, 4 and 4, giving "rw-", "r--" and "r--". File type bits
  // higher up do not matter, as each test looks at one low bit.
  for (int shift = 6; shift >= 0; shift -= 3) {
    text += (mode >> shift) & 4 ? QLatin1Char('r') : QLatin1Char('-');
    text += (mode >> shift) & 2 ? QLatin1Char('w') : QLatin1Char('-');
    text += (mode >> shift) & 1 ? QLatin1Char('x') : QLatin1Char('-');
  }
  // Four octal digits padded with zeros, as in "(0644)". The first digit holds the special bits,
  // which the letters leave out: 04755 shows as "rwxr-xr-x (4755)".
  return text + QStringLiteral(" (%1)").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

}  // namespace

FilePropertiesDialog::FilePropertiesDialog(Env& env, const std::string& path, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Properties"));
  facts_.append({QStringLiteral("Path:"), PathText(path)});
  FileInfo info;
  // Stat gives 0 on success. On an error the form holds just the path and the error's text, and
  // info is not read.
  if (const int err = env.Stat(path, false, info); err != 0) {
    facts_.append({QStringLiteral("Error:"), FromBytes(ErrorText(err))});
  } else {
    facts_.append({QStringLiteral("Size:"), QStringLiteral("%1 (%2 bytes)")
                                                .arg(FromBytes(FormatByteSize(info.size)))
                                                .arg(QLocale().toString(static_cast<qlonglong>(info.size)))});
    facts_.append({QStringLiteral("Created:"), DateText(info.created_utc)});
    facts_.append({QStringLiteral("Modified:"), DateText(info.modified_utc)});
    facts_.append({QStringLiteral("Accessed:"), DateText(info.accessed_utc)});
    facts_.append({QStringLiteral("Permissions:"), PermissionText(info.mode)});
    // Stat supplies only numeric ids, so the names come from Qt. A path with bytes that are not
    // UTF-8 changes when made into text, and Qt may then not find the file; the names become "?"
    // while the ids still show.
    const QFileInfo named(PathText(path));
    const QString owner = named.exists() ? named.owner() : QString();
    const QString group = named.exists() ? named.group() : QString();
    facts_.append({QStringLiteral("Owner:"),
                   QStringLiteral("%1 (%2), group %3 (%4)")
                       .arg(owner.isEmpty() ? QStringLiteral("?") : owner)
                       .arg(info.owner_id)
                       .arg(group.isEmpty() ? QStringLiteral("?") : group)
                       .arg(info.group_id)});
  }
  auto* form = new QFormLayout;
  for (const auto& [caption, text] : facts_) {
    auto* value = new QLabel(text, this);
    // Lets the user select a value and copy it, such as the path.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setWordWrap(true);
    // Drops the caption's colon for screen readers, "Path:" becoming "Path"; every caption in
    // facts_ must therefore end in one.
    value->setAccessibleName(caption.chopped(1));
    form->addRow(caption, value);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role in a button box, so its click arrives as rejected, not accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(440);
}

}  // namespace quillane
