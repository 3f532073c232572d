// The check for a newer version: a small property list on the maker's web site names the build
// number of the newest release (the entry "<Program>") and its version name ("<Program>*").
// This is its reading and its verdict; platform/qt/versioncheck.h fetches it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace platform {

// The two settings a program keeps for the check; blank until configured, and a blank address
// turns the check off.
inline const QString versionCheckAddressKey = QStringLiteral("VersionCheckAddress");
inline const QString downloadLocationKey = QStringLiteral("DownloadLocation");

// A version list is small; anything larger is not one.
constexpr qint64 maxVersionListBytes = 64 * 1024;

struct VersionList {
    QString build;
    QString versionName;
};

// The program's entries of a version list; nullopt for anything that is not a property-list
// dictionary with a string entry "<program>".
std::optional<VersionList> readVersionList(const QByteArray& data, const QString& program);

enum class VersionVerdict {
    UpToDate,      // the same build text
    NewerRelease,  // the list names a higher build
    NewerOwnBuild, // this program is a higher build than the list's
    NoVerdict,     // equal as numbers but written differently
};
VersionVerdict versionVerdict(const QString& ownBuild, const QString& listedBuild);

// The list under the configured address ("/software/versionlist.xml"); nullopt for a blank
// address or one that is not http or https.
std::optional<QUrl> versionListAddress(const QString& configured);

// Where the browser downloads a release: the configured location, then "<program>-", the version
// name (from the network, so kept to a plain file name) and ".dmg"; nullopt unless http or https.
std::optional<QUrl> downloadAddress(const QString& location, const QString& program,
                                    const QString& versionName);

struct VersionCheckRequest {
    QString program;          // "Quillo": the list's entries and the alerts' texts
    QString ownBuild;         // this program's build number
    QString downloadLocation; // the setting "DownloadLocation"
    bool askedByUser = false; // a check from the menu says "up-to-date"; one at start stays quiet
};

// Answers a fetched list as the user sees it: the alert the verdict calls for, through
// Services::alerts(), and on "OK" to a newer release the download address opened in the browser.
// Nothing for a list that cannot be read. Returns the button that closed the alert, -1 for none.
int answerVersionList(const QByteArray& data, const VersionCheckRequest& request);

// The build number of a version: "1.2.3" is build 10203, so later versions always have larger
// builds while minor and patch numbers stay below 100.
QString buildNumber(const QString& version);
// The build this program is, as the version check compares it: the application's
// "CFBundleVersion" where one is set, else the build of the suite's version.
QString programBuild();

} // namespace platform
