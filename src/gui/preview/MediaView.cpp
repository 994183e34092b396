/*
 * Plays a sound or film with a QMediaPlayer behind a play button, a position slider and a time
 * label. Clicks and slider drags go to the player, and its signals in turn update the slider, the
 * label and the button. Opening a file does not start it; TogglePlaying does.
 */
#include "gui/preview/MediaView.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "gui/common/DesktopServices.h"

namespace quillane {
namespace {

// Hours appear from 3,600,000 ms up: 83,000 gives "1:23" and 3,723,000 gives "1:02:03".
QString TimeText(qint64 ms) {
  return QTime(0, 0).addMSecs(static_cast<int>(ms)).toString(ms >= 3600000 ? QStringLiteral("h:mm:ss")
                                                                          : QStringLiteral("m:ss"));
}

}  // namespace

MediaView::MediaView(QWidget* parent)
    : QWidget(parent),
      player_(new QMediaPlayer(this)),
      audio_(new QAudioOutput(this)),
      video_(new QVideoWidget(this)),
      play_(new QToolButton(this)),
      position_(new QSlider(Qt::Horizontal, this)),
      time_(new QLabel(this)) {
  player_->setAudioOutput(audio_);
  player_->setVideoOutput(video_);
  play_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  play_->setAccessibleName(QStringLiteral("Play"));
  play_->setToolTip(QStringLiteral("Play (Space)"));
  position_->setAccessibleName(QStringLiteral("Position"));
  auto* controls = new QHBoxLayout;
  controls->addWidget(play_);
  controls->addWidget(position_, 1);
  controls->addWidget(time_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(video_, 1);
  column->addLayout(controls);

  connect(play_, &QToolButton::clicked, this, &MediaView::TogglePlaying);
  // The slider counts in milliseconds, so its values serve as player positions without conversion.
  connect(player_, &QMediaPlayer::durationChanged, this,
          [this](qint64 duration) { position_->setRange(0, static_cast<int>(duration)); });
  connect(player_, &QMediaPlayer::positionChanged, this, &MediaView::ShowPosition);
  // sliderMoved fires for the user's drags but not for setValue, so the updates in ShowPosition do
  // not come back as seeks.
  connect(position_, &QSlider::sliderMoved, player_, &QMediaPlayer::setPosition);
  // The button shows what its next click will do, not the present state.
  connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState) {
    const bool playing = Playing();
    play_->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    play_->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
  });
  connect(player_, &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error error, const QString&) {
            if (error != QMediaPlayer::NoError) emit Failed();
          });
}

// The child widgets still exist here; QWidget deletes them after this body has run.
MediaView::~MediaView() {
  Close();
}

void MediaView::Open(const std::string& path) {
  player_->setSource(LocalFileUrl(path));
  ShowPosition(0);
}

void MediaView::Close() {
  player_->stop();
  // An empty source makes the player drop the file, which stop alone does not.
  player_->setSource(QUrl());
}

void MediaView::TogglePlaying() {
  if (Playing()) {
    player_->pause();
  } else {
    player_->play();
  }
}

// Paused and stopped both count as not playing, so TogglePlaying resumes the one and starts the
// other.
bool MediaView::Playing() const {
  return player_->playbackState() == QMediaPlayer::PlayingState;
}

void MediaView::ShowPosition(qint64 position) {
  // A handle held by the user is left alone, or playback would pull it away in mid-drag; the label
  // still follows the player.
  if (!position_->isSliderDown()) position_->setValue(static_cast<int>(position));
  time_->setText(TimeText(position) + QStringLiteral(" / ") + TimeText(player_->duration()));
}

}  // namespace quillane
