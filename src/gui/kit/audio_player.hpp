#pragma once
// A customer's voice note in a page: play / pause, "Open file" in the system's
// application, and the play position. Without Qt Multimedia (not built, or no
// media back end at run time) Play hands the file to the system as well.
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QMediaPlayer;
class QAudioOutput;

namespace qv {

class AudioPlayer : public QWidget {
 public:
  AudioPlayer();

  // A full path, or "" when there is no voice note; a path that is no regular
  // file counts as none. Stops what plays; never starts playing.
  void set_file(const QString& path);
  void toggle();
  void open_external();
  // The position as minutes (no hour wrap) and two-digit seconds: "62:05".
  void show_position(qint64 ms);
  // The play button follows the player's state (int: QMediaPlayer::PlaybackState).
  void show_play_state(int st);
  static QString pos_text(qint64 ms);

  // Tests switch playback inside the window off to reach the external mode.
  static void set_playback_allowed(bool on);

  QString path;
  QMediaPlayer* player = nullptr;
  QAudioOutput* out = nullptr;
  QPushButton* b_play;
  QPushButton* b_open;
  QLabel* lbl;
};

}  // namespace qv
