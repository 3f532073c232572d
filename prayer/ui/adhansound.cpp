/*
 * Plays one local sound file through a QMediaPlayer and a QAudioOutput, both made on the first
 * start. start checks the file, sets the volume and source, and then marks playing_. stop, a
 * natural end and a failure all clear playing_. Only an end or a failure emits finished, through
 * ended, and ended does nothing once playing_ is already false.
 */
#include "prayer/ui/adhansound.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace salatrix {

QString defaultAdhanSound() {
    // Returns an empty string when no generic data folder holds the file, and start refuses an
    // empty path.
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("sounds/freedesktop/stereo/complete.oga"));
}

AdhanSoundPlayer::AdhanSoundPlayer(QObject* parent) : QObject(parent) {}

void AdhanSoundPlayer::makePlayer() {
    // Later calls keep the first player, so the connections are made only once.
    if (player_)
        return;
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    player_->setAudioOutput(output_);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // InvalidMedia is treated like the end, so listeners still hear finished when the file
        // cannot be decoded.
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            ended();
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            ended();
    });
}

AdhanSoundPlayer::~AdhanSoundPlayer() {
    if (player_) {
        // Disconnecting first means that any status change caused by the stop below cannot reach
        // ended during destruction.
        player_->disconnect(this);
        player_->stop();
    }
}

void AdhanSoundPlayer::setVolume(int volume) {
    // The volume is kept in the range 0 to 256; for example, 300 becomes 256 (1.0) and 127 becomes
    // about 0.496. Before the first start only volume_ is stored.
    volume_ = std::clamp(volume, 0, 256);
    if (output_)
        output_->setVolume(static_cast<float>(volume_) / 256.0f);
}

bool AdhanSoundPlayer::start(const QString& path, int volume) {
    // A file that is gone or unreadable is skipped without a word, as a missing alias was.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return false;
    makePlayer();
    setVolume(volume);
    player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    // If the source already failed, playing_ stays false and nothing starts.
    if (player_->error() != QMediaPlayer::NoError)
        return false;
    // playing_ is set before play so that an end reported from here on reaches ended.
    playing_ = true;
    player_->play();
    return true;
}

void AdhanSoundPlayer::stop() {
    if (!playing_)
        return;
    // playing_ is cleared before stopping, so an end status caused by this stop does not emit
    // finished.
    playing_ = false;
    if (player_) {
        player_->stop();
        // Clearing the source lets the next start load a file fresh.
        player_->setSource(QUrl());
    }
}

void AdhanSoundPlayer::ended() {
    if (!playing_)
        return;
    playing_ = false;
    Q_EMIT finished();
}

} // namespace salatrix
