// MediaView: sound or video in the preview window, paused at its start until the user plays it.
// Built on first use, so a program that never shows media never starts a media back end.
#pragma once

#include <QWidget>
#include <string>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

namespace quillane {

class MediaView : public QWidget {
  Q_OBJECT

 public:
  explicit MediaView(QWidget* parent = nullptr);
  ~MediaView() override;

  void Open(const std::string& path);
  // Stops and lets go of the file.
  void Close();
  void TogglePlaying();
  bool Playing() const;
  QMediaPlayer& Player() { return *player_; }

 signals:
  // The file is no sound or video the back end can play.
  void Failed();

 private:
  void ShowPosition(qint64 position);

  QMediaPlayer* player_;
  QAudioOutput* audio_;
  QVideoWidget* video_;
  QToolButton* play_;
  QSlider* position_;
  QLabel* time_;
};

}  // namespace quillane
