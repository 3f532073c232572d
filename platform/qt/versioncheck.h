// The check for a newer version of a desktop program: fetches the version list from the address
// the settings name and answers it with the verdict's alert (platform/versionlist.h). The
// settings are read at each check, so a changed address counts at once.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

class QNetworkAccessManager;

namespace platform {

class PreferencesStore;

class VersionCheck : public QObject {
public:
    // ownBuild is asked at every check, so a build number set after start counts.
    VersionCheck(QString program, std::function<QString()> ownBuild, QObject* parent = nullptr);

    // Factory values of the two settings the check reads (both blank: no check).
    static QVariantMap settingsDefaults();

    // Whether an address is configured; the menu command is offered only then.
    static bool isConfigured(const PreferencesStore& settings);

    // Fetches the list and answers it; a list that cannot be fetched, is too large or does not
    // arrive in time is no news and shows nothing. done gets the button that closed the alert
    // (-1 for none) once the check is over; a check without an address ends at once, unanswered.
    void check(const PreferencesStore& settings, bool askedByUser, std::function<void(int button)> done = {});

    // The answer to a list already fetched.
    int answer(const PreferencesStore& settings, const QByteArray& list, bool askedByUser) const;

private:
    QString program_;
    std::function<QString()> ownBuild_;
    QNetworkAccessManager* network_ = nullptr;
};

} // namespace platform
