/*
 * Keeps temporary files under a private QTemporaryDir and tracks a single download.
 * PrivateTempFolder gives a fixed download path and a new numbered subfolder for each attachment
 * copy, so copies never overwrite each other. DownloadSession is a small state machine: begin,
 * response, any number of received calls, then finished, failed or cancelled. requestPublish
 * defers publishing while a download runs, and finished reports whether that deferral happened.
 */
#include "knowledge/core/attachments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace lorestash {

// QTemporaryDir replaces the trailing XXXXXX with random characters, so each run gets its own
// folder name.
PrivateTempFolder::PrivateTempFolder() : dir_(QDir::tempPath() + QStringLiteral("/lorestash-XXXXXX")) {
    // QTemporaryDir makes the folder for the owner only (0700).
}

bool PrivateTempFolder::isValid() const {
    return dir_.isValid();
}

QString PrivateTempFolder::path() const {
    return dir_.path();
}

QString PrivateTempFolder::downloadPath() const {
    return dir_.filePath(QStringLiteral("download"));
}

QString safeFileName(const QString& displayName) {
    // Only the text after the last slash is kept: "docs/../x.pdf" gives "x.pdf", and "dir/" gives
    // an empty name, which becomes "attachment".
    QString name = displayName.section(QLatin1Char('/'), -1);
    name.remove(QChar(u'\0'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("attachment");
    return name;
}

std::optional<QString> PrivateTempFolder::freshCopyForOpening(const QString& attachmentPath,
                                                              const QString& displayName, QString* error) {
    const auto fail = [&](const QString& why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!dir_.isValid())
        return fail(QStringLiteral("No private temporary folder could be made: %1").arg(dir_.errorString()));
    if (!QFileInfo(attachmentPath).isFile())
        return fail(QStringLiteral("The attached file \"%1\" is missing.").arg(attachmentPath));
    // One folder per copy keeps the display name and never meets an earlier copy.
    const QString folder = dir_.filePath(QStringLiteral("open-%1").arg(++copies_));
    if (!QDir().mkdir(folder))
        return fail(QStringLiteral("Could not make the folder \"%1\".").arg(folder));
    const QString target = folder + QLatin1Char('/') + safeFileName(displayName);
    QFile source(attachmentPath);
    // QFile::copy refuses to overwrite an existing target; the fresh folder means the target never
    // exists yet.
    if (!source.copy(target))
        return fail(QStringLiteral("Could not copy \"%1\": %2").arg(attachmentPath, source.errorString()));
    return target;
}

void DownloadSession::begin() {
    downloading_ = true;
    publishWaiting_ = false;
    all_ = 0;
    did_ = 0;
}

void DownloadSession::response(qint64 expectedLength) {
    all_ = expectedLength;
    did_ = 0;
}

void DownloadSession::received(qint64 length) {
    // Non-positive lengths are ignored, and a chunk that would push did_ past the qint64 maximum
    // is dropped.
    if (length > 0 && did_ <= std::numeric_limits<qint64>::max() - length)
        did_ += length;
}

std::optional<double> DownloadSession::progress() const {
    // With no announced length, the result is nothing while downloading and 0 once stopped.
    if (all_ <= 0)
        return downloading_ ? std::nullopt : std::optional<double>(0.0);
    if (did_ >= all_)
        return 100.0;
    if (did_ <= std::numeric_limits<qint64>::max() / 100)
        return double(qint64(did_ * 100 / all_)); // the whole-number quotient, as the bar shows it
    // Beyond 92 petabytes the quotient is taken in another order; the bar needs no more.
    return double(std::min<qint64>(did_ / (all_ / 100), 99));
}

DownloadSession::AfterFinish DownloadSession::finished() {
    // The waiting flag is read before it is cleared; otherwise a publish requested during the
    // download would be lost.
    const bool publish = publishWaiting_;
    downloading_ = false;
    publishWaiting_ = false;
    return publish ? AfterFinish::Publish : AfterFinish::AnnounceEnd;
}

void DownloadSession::stop() {
    downloading_ = false;
    publishWaiting_ = false;
    all_ = 0;
    did_ = 0;
}

void DownloadSession::failed() {
    stop();
}

void DownloadSession::cancelled() {
    stop();
}

DownloadSession::PublishStep DownloadSession::requestPublish() {
    if (downloading_) {
        publishWaiting_ = true;
        return PublishStep::Wait;
    }
    return PublishStep::Publish;
}

} // namespace lorestash
