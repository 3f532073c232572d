// The call to prayer's sound through QtMultimedia: one file at a time at a volume, with word
// when it ends by itself. Also plays the previews of the preferences window.
#pragma once

#include "prayer/app/monitor.h"

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

namespace salatrix {

// The sound that calls to prayer until the user chooses a recording: the chime of the desktop's
// freedesktop sound theme, found through the XDG data folders. Empty when it is not installed.
QString defaultAdhanSound();

class AdhanSoundPlayer : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    explicit AdhanSoundPlayer(QObject* parent = nullptr);
    ~AdhanSoundPlayer() override;

    bool start(const QString& path, int volume) override;
    bool isPlaying() const override { return playing_; }
    void stop() override;
    // 0-256, 127 about half of full volume; a playing sound changes at once.
    void setVolume(int volume);
    // Made on the first sound, so that the program starts without asking for a sound device.
    QMediaPlayer* mediaPlayer() const { return player_; }

Q_SIGNALS:
    // The sound reached its end or could not be played.
    void finished();

private:
    void ended();

    void makePlayer();

    QMediaPlayer* player_ = nullptr;
    QAudioOutput* output_ = nullptr;
    int volume_ = 127;
    bool playing_ = false;
};

} // namespace salatrix
