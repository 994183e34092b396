/*
 * Builds the whole dialog in its constructor, with the icon beside the selectable system text and
 * a Close button beneath.
 */
#include "gui/app/AboutDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSysInfo>
#include <QVBoxLayout>

#include "gui/common/Icons.h"
#include "gui/common/Product.h"

namespace quillane {

// CustomizeWindowHint drops the default title bar buttons and leaves only what is listed, here the
// title, so the Close button below is the visible way out.
AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("About"));
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(QStringLiteral("About"), this);
  auto* row = new QHBoxLayout(box);
  auto* picture = new QLabel(box);
  picture->setPixmap(OwnIcon("quillane").pixmap(96, 96));
  picture->setAccessibleName(ProductName());
  row->addWidget(picture);
  // On a Linux system the second line could read "For Ubuntu 22.04 LTS (linux 5.15.0, x86_64)".
  auto* text = new QLabel(ProgramTitle() + QStringLiteral("\nFor ") + QSysInfo::prettyProductName() +
                              QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
                              QSysInfo::kernelVersion() + QStringLiteral(", ") +
                              QSysInfo::currentCpuArchitecture() + QLatin1Char(')'),
                          box);
  text->setAlignment(Qt::AlignCenter);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(text, 1);
  layout->addWidget(box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role, so the button box emits rejected for it and not accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

}  // namespace quillane
