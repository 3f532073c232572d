// Temporary files of attachments and downloads, and the bookkeeping of a running download.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace lorestash {

// A folder of this run's own, readable by the user only, removed when the object goes. Files
// that the program hands to other applications or receives from the web go here instead of a
// fixed name in the shared temporary folder, where another user could have put a file or a
// link first.
class PrivateTempFolder {
public:
    PrivateTempFolder();
    bool isValid() const;
    QString path() const;

    // Where a download is written while it runs.
    QString downloadPath() const;

    // A fresh copy of the stored attachment, named by the last path component of its display
    // name, for opening in another application; every call makes a new copy, so an older file
    // of the same name is never opened in its place. nullopt with the reason in *error when
    // the attachment is missing or can not be copied.
    std::optional<QString> freshCopyForOpening(const QString& attachmentPath, const QString& displayName,
                                               QString* error = nullptr);

private:
    QTemporaryDir dir_;
    int copies_ = 0;
};

// The last path component of a display name, safe as a file name in a folder of ours.
QString safeFileName(const QString& displayName);

// The state of the one download of the download window.
class DownloadSession {
public:
    void begin();
    // The server's answer: the expected length in bytes, negative or 0 when not announced.
    void response(qint64 expectedLength);
    void received(qint64 length);
    // The percentage shown, the whole-number quotient (received × 100) / expected, limited to
    // 100; nothing while a download runs whose server announced no length (the bar then shows
    // activity only); 0 after a failure or a cancel.
    std::optional<double> progress() const;

    enum class AfterFinish { AnnounceEnd, Publish };
    // The download has ended well: publishing waits for it when the user asked while it ran.
    AfterFinish finished();
    void failed();    // progress back to 0
    void cancelled(); // progress back to 0

    enum class PublishStep { Wait, Publish };
    // The user asks to publish: while the download runs, publishing waits for its end.
    PublishStep requestPublish();

    bool isDownloading() const { return downloading_; }
    qint64 allLength() const { return all_; }
    qint64 didLength() const { return did_; }

private:
    void stop();
    bool downloading_ = false;
    bool publishWaiting_ = false;
    qint64 all_ = 0;
    qint64 did_ = 0;
};

} // namespace lorestash
