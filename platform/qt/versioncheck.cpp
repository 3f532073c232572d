/*
 * Fetches a version list over the network and hands its bytes to answerVersionList, together with
 * the program name, the own build and the download location. A check reads the address and the
 * download location from the settings when it starts, but asks ownBuild only once the reply has
 * finished. The network manager is made on the first check and parented to this object. Each reply
 * deletes itself later from its own finished handler. answer skips the network and runs the same
 * step on bytes already at hand.
 */
#include "platform/qt/versioncheck.h"

#include "platform/preferences.h"
#include "platform/versionlist.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

VersionCheck::VersionCheck(QString program, std::function<QString()> ownBuild, QObject* parent)
    : QObject(parent), program_(std::move(program)), ownBuild_(std::move(ownBuild)) {}

QVariantMap VersionCheck::settingsDefaults() {
    return {{versionCheckAddressKey, QString()}, {downloadLocationKey, QString()}};
}

bool VersionCheck::isConfigured(const PreferencesStore& settings) {
    return versionListAddress(settings.stringValue(versionCheckAddressKey)).has_value();
}

void VersionCheck::check(const PreferencesStore& settings, bool askedByUser, std::function<void(int)> done) {
    // Without an address the check returns before any request, and done is never called.
    const std::optional<QUrl> url = versionListAddress(settings.stringValue(versionCheckAddressKey));
    if (!url)
        return;
    // Made on first use and owned through its parent, so no manager exists until something is
    // checked.
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(*url);
    request.setTransferTimeout(15000);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        // bytesAvailable plus pos is everything received so far. Past maxVersionListBytes the
        // reply is aborted, which ends it with an error and so with -1.
        if (reply->bytesAvailable() + reply->pos() > maxVersionListBytes)
            reply->abort();
    });
    // Captured by value now, so a setting changed while the request runs does not affect this
    // answer.
    const QString downloadLocation = settings.stringValue(downloadLocationKey);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, askedByUser, downloadLocation, done = std::move(done)] {
                reply->deleteLater();
                const int button = reply->error() != QNetworkReply::NoError
                                       ? -1
                                       : answerVersionList(reply->read(maxVersionListBytes),
                                                           {program_, ownBuild_ ? ownBuild_() : QString(),
                                                            downloadLocation, askedByUser});
                if (done)
                    done(button);
            });
}

int VersionCheck::answer(const PreferencesStore& settings, const QByteArray& list, bool askedByUser) const {
    return answerVersionList(list, {program_, ownBuild_ ? ownBuild_() : QString(),
                                    settings.stringValue(downloadLocationKey), askedByUser});
}

} // namespace platform
