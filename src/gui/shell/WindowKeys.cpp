/*
 * Filters the key presses of the whole application and turns two of them into signals when they
 * reach a widget of the given window.
 */
#include "gui/shell/WindowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quillane {

WindowKeys::WindowKeys(QWidget& window, std::function<bool()> scanning)
    : QObject(&window), window_(window), scanning_(std::move(scanning)) {
  // The application sees a key before the focused control does; only this window's are taken.
  qApp->installEventFilter(this);
}

WindowKeys::~WindowKeys() {
  qApp->removeEventFilter(this);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // A dialog is its own window(), so Esc pressed there still reaches it.
  if (widget == nullptr || widget->window() != &window_) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Escape && scanning_()) {
    emit StopRequested();
    return true;
  }
  // Shift is masked out, so u and U both count while Ctrl+U does not; repeats of a held key are
  // ignored.
  if (key->key() == Qt::Key_U && (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier &&
      !key->isAutoRepeat())
    emit UnmarkGroupRequested();
  return false;
}

}  // namespace quillane
