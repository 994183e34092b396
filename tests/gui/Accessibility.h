// What a screen reader hears of the window's controls.
#pragma once

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace quillane {

// What a screen reader says a control is called.
inline QString HeardName(QObject* control) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
  return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// The controls under root that take the focus and show, yet have neither a name a screen reader
// hears nor a hint: their class and object names. Scroll bars, and the edit inside a spin box
// (which speaks for it), have no name of their own.
inline QStringList UnnamedControls(QWidget& root) {
  QStringList unnamed;
  for (QWidget* control : root.findChildren<QWidget*>()) {
    if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus) continue;
    if (qobject_cast<QScrollBar*>(control) != nullptr) continue;
    if (qobject_cast<QAbstractSpinBox*>(control->parentWidget()) != nullptr) continue;
    if (HeardName(control).isEmpty() && control->toolTip().isEmpty())
      unnamed << QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') +
                     control->objectName();
  }
  return unnamed;
}

}  // namespace quillane
