/*
 * Plays one voice note inside the page, or hands it to the system's application when there is no
 * player. The constructor decides which: it leaves player null for the external mode, and toggle()
 * goes by that pointer. set_file() stops the old note and sets the buttons and the label; after
 * that the player's own signals drive the position text and the play button.
 */
#include "gui/kit/audio_player.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QUrl>

#ifdef QV_HAVE_MULTIMEDIA
#include <QAudioOutput>
#include <QMediaPlayer>
#endif

#include "gui/kit/gui_text.hpp"
#include "gui/kit/widgets.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {
// Read once in each constructor, so a change affects players built later and not existing ones.
bool playback_allowed = true;

// Qt 6.4's GStreamer back end crashes while building a player when some of
// GStreamer's own plug-ins are missing; its FFmpeg back end needs nothing more.
// The back end is chosen once per process, at the first player, unless the
// user named one.
void prefer_ffmpeg_backend() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) return;
  // The variable is set only when an FFmpeg plug-in file is found in a library path; otherwise
  // Qt's own choice stands.
  for (const QString& dir : QCoreApplication::libraryPaths())
    if (!QDir(dir + "/multimedia").entryList({"*ffmpegmediaplugin*"}, QDir::Files).isEmpty()) {
      qputenv("QT_MEDIA_BACKEND", "ffmpeg");
      return;
    }
}
}  // namespace

void AudioPlayer::set_playback_allowed(bool on) { playback_allowed = on; }

AudioPlayer::AudioPlayer() : QWidget(nullptr) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  b_play = button(qtr("btn_play"), {.slot = [this] { toggle(); }, .icon = "SP_MediaPlay"});
  b_open = button(qtr("btn_open_file"),
                  {.slot = [this] { open_external(); }, .icon = "SP_DirOpenIcon", .kind = "ghost"});
  lbl = hint("");
  lay->addWidget(b_play);
  lay->addWidget(b_open);
  lay->addWidget(lbl, 1);
#ifdef QV_HAVE_MULTIMEDIA
  if (playback_allowed) {
    prefer_ffmpeg_backend();
    try {
      player = new QMediaPlayer(this);
      // No media back end: the external mode, as without the module.
      if (!player->isAvailable()) throw std::runtime_error("no media back end");
      out = new QAudioOutput(this);
      player->setAudioOutput(out);
      connect(player, &QMediaPlayer::positionChanged, this,
              guarded([this](qint64 ms) { show_position(ms); }));
      connect(player, &QMediaPlayer::playbackStateChanged, this,
              guarded([this](QMediaPlayer::PlaybackState st) {
                show_play_state(static_cast<int>(st));
              }));
    } catch (...) {
      // Both pointers are reset as well as deleted: toggle() and set_file() test player, and a
      // dangling one would be used. out is still null when the player itself failed, and deleting
      // null does nothing.
      delete player;
      delete out;
      player = nullptr;
      out = nullptr;
    }
  }
#endif
  // Starts in the state without a note: both buttons off and the label saying so.
  set_file(QString());
}

void AudioPlayer::set_file(const QString& p) {
#ifdef QV_HAVE_MULTIMEDIA
  if (player) player->stop();
#endif
  path = p;
  const bool present = !path.isEmpty() && QFileInfo(path).isFile();
  b_play->setEnabled(present);
  b_open->setEnabled(present);
  lbl->setText(present ? QString() : qtr("lbl_no_voice"));
#ifdef QV_HAVE_MULTIMEDIA
  if (present && player) player->setSource(QUrl::fromLocalFile(path));
#endif
}

void AudioPlayer::toggle() {
  if (path.isEmpty()) return;
  if (!player) {
    open_external();
    return;
  }
#ifdef QV_HAVE_MULTIMEDIA
  if (player->playbackState() == QMediaPlayer::PlayingState)
    player->pause();
  else
    player->play();
#endif
}

void AudioPlayer::open_external() {
  if (!path.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString AudioPlayer::pos_text(qint64 ms) {
  // Whole seconds, rounded down: 125900 ms gives s = 125, so 2 minutes and 125 % 60 = 5, shown as
  // "2:05".
  const qint64 s = ms / 1000;
  return QString::number(ms / 60000) + ":" + QString::number(s % 60).rightJustified(2, '0');
}

void AudioPlayer::show_position(qint64 ms) { lbl->setText(pos_text(ms)); }

void AudioPlayer::show_play_state(int st) {
#ifdef QV_HAVE_MULTIMEDIA
  // Paused and stopped both count as not playing, so the button offers Play in either state.
  const bool playing = st == static_cast<int>(QMediaPlayer::PlayingState);
#else
  const bool playing = false;
  (void)st;
#endif
  b_play->setText(qtr(playing ? "btn_pause" : "btn_play"));
  b_play->setIcon(std_icon(playing ? "SP_MediaPause" : "SP_MediaPlay"));
}

}  // namespace qv
