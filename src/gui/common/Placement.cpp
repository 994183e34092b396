/*
 * Stores window positions as 16-byte values in the settings store and brings them back.
 * SavePlacement encodes the edges, RestorePlacement decodes them over the designed geometry, and
 * ApplyPlacement runs the result through KeepOnScreen before it touches the window. Maximized has
 * no field of its own: a special top value marks it.
 */
#include "gui/common/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstring>

namespace quillane {
namespace {

// Lowest byte first whatever the machine's byte order: 258 becomes 2, 1, 0, 0.
void PutInt(std::string& out, int32_t value) {
  auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Does no bounds check: the caller must ensure four bytes from at. The cast to unsigned char keeps
// bytes above 127 from being sign-extended over the higher ones.
int32_t GetInt(const std::string& in, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i)
    u |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace

std::string EncodePlacement(const StoredPlacement& p) {
  std::string out;
  PutInt(out, p.left);
  PutInt(out, p.top);
  PutInt(out, p.right);
  PutInt(out, p.bottom);
  return out;
}

StoredPlacement DecodePlacement(const std::string& bytes) {
  if (bytes.size() != 16) return {};
  return {GetInt(bytes, 0), GetInt(bytes, 4), GetInt(bytes, 8), GetInt(bytes, 12)};
}

RestoredPlacement RestorePlacement(const StoreData& store, const std::string& key,
                                   const std::string& window_name, bool main_window,
                                   const QRect& designed, const QRect& desktop) {
  RestoredPlacement restored;
  restored.geometry = designed;
  // No key means nothing was saved yet: the main window then starts maximized, others at their
  // designed geometry.
  if (store.keys.find(key) == store.keys.end()) {
    restored.maximized = main_window;
    return restored;
  }
  StoredPlacement p;
  if (const StoredValue* value = store.Find(key, window_name);
      value != nullptr && value->type == ValueType::Binary)
    p = DecodePlacement(value->text);
  if (p.top == kMaximizedTop) {
    restored.maximized = true;
    return restored;
  }
  QRect g = designed;
  // Each value is taken or left on its own. On a desktop 1920 wide, a left of 1915 is ignored
  // because 1925 is past the width, yet the stored width still applies.
  if (p.left + 10 < desktop.width()) g.moveLeft(p.left);
  if (p.top + 10 < desktop.height()) g.moveTop(p.top);
  if (desktop.left() < p.right) g.setWidth(p.right - p.left);
  if (desktop.top() < p.bottom) g.setHeight(p.bottom - p.top);
  restored.geometry = g;
  return restored;
}

void SavePlacement(StoreData& store, const std::string& key, const std::string& window_name,
                   const QRect& frame, bool maximized) {
  // Right and bottom are left plus width and top plus height, one more than QRect's own right()
  // and bottom(), so that subtracting gives back the exact size.
  StoredPlacement p{frame.left(), maximized ? kMaximizedTop : frame.top(), frame.left() + frame.width(),
                    frame.top() + frame.height()};
  StoredValue value;
  value.type = ValueType::Binary;
  value.text = EncodePlacement(p);
  store.keys[key][window_name] = value;
}

QRect KeepOnScreen(const QRect& frame, const QList<QRect>& screens, const QRect& primary) {
  // Touching any screen is enough to stay put; otherwise the window is shrunk to fit the primary
  // area and centred there.
  for (const QRect& screen : screens)
    if (screen.intersects(frame)) return frame;
  QRect g = frame;
  g.setWidth(std::min(frame.width(), primary.width()));
  g.setHeight(std::min(frame.height(), primary.height()));
  g.moveCenter(primary.center());
  return g;
}

void ApplyPlacement(QWidget& window, const StoreData& store, const std::string& key,
                    const std::string& window_name, bool main_window) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect desktop = screen != nullptr ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
  const RestoredPlacement placed = RestorePlacement(
      store, key, window_name, main_window, QRect(window.geometry().topLeft(), window.size()), desktop);
  QList<QRect> screens;
  for (QScreen* s : QGuiApplication::screens())
    screens.append(s->geometry());
  const QRect work = screen != nullptr ? screen->availableGeometry() : desktop;
  // Set before maximizing, so that the window has this geometry to return to when restored.
  window.setGeometry(KeepOnScreen(placed.geometry, screens, work));
  if (placed.maximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

}  // namespace quillane
