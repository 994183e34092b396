// Where a window stands between runs: four signed 32-bit numbers (left, top, right, bottom) kept
// as one 16-byte binary value named after the window in a key of the settings store; a top of
// -999 means maximised.
#pragma once

#include <QRect>
#include <QList>
#include <QWidget>
#include <optional>
#include <string>

#include "persistence/SettingsStore.h"

namespace quillane {

struct StoredPlacement {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
inline constexpr int32_t kMaximizedTop = -999;

// The 16 bytes of a placement and back (a value of another size reads as zeros).
std::string EncodePlacement(const StoredPlacement& placement);
StoredPlacement DecodePlacement(const std::string& bytes);

struct RestoredPlacement {
  bool maximized = false;
  QRect geometry;  // the window's frame when not maximised
};

// The rules of restoring: without the key the main window is maximised and any other keeps its
// designed place; a top of -999 maximises; otherwise each edge is taken only where it lies on
// the desktop (left and top at least 10 pixels inside its width and height, right and bottom
// beyond its left and top edges).
RestoredPlacement RestorePlacement(const StoreData& store, const std::string& key,
                                   const std::string& window_name, bool main_window,
                                   const QRect& designed, const QRect& desktop);
void SavePlacement(StoreData& store, const std::string& key, const std::string& window_name,
                   const QRect& frame, bool maximized);

// A frame that lies on no screen is shrunk to the primary screen's work area where it is larger
// and centred on it; a frame on some screen is kept.
QRect KeepOnScreen(const QRect& frame, const QList<QRect>& screens, const QRect& primary_work_area);

// Places a window as stored under key and window_name on this machine's screens, by the rules
// above; the window's present frame is its designed place.
void ApplyPlacement(QWidget& window, const StoreData& store, const std::string& key,
                    const std::string& window_name, bool main_window);

}  // namespace quillane
