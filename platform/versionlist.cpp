/*
 * Turns a fetched version list into what the user sees. readVersionList parses the property-list
 * bytes and takes out the program's build and version name, and versionVerdict compares that build
 * with the program's own. answerVersionList then shows the matching alert through Services, and on
 * "OK" to a newer release it opens downloadAddress in the browser. versionListAddress gives the
 * address to fetch, programBuild gives the build the comparison starts from, and buildNumber packs
 * a dotted version into one integer.
 */
#include "platform/versionlist.h"

#include "platform/plist/propertylist.h"
#include "platform/services.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

namespace platform {

namespace {

// Translations are looked up under the platform::VersionCheck context.
QString tr(const char* text) {
    return QCoreApplication::translate("platform::VersionCheck", text);
}

} // namespace

std::optional<VersionList> readVersionList(const QByteArray& data, const QString& program) {
    // The size is checked before parsing, so an oversized body is refused without being read.
    if (data.isEmpty() || data.size() > maxVersionListBytes)
        return std::nullopt;
    std::string error;
    const auto list = plist::read(Bytes(data.begin(), data.end()), &error);
    if (!list || list->type() != ArchiveValue::Type::Dictionary)
        return std::nullopt;
    const ArchiveValue* build = list->find(program.toStdString());
    if (!build || build->type() != ArchiveValue::Type::String)
        return std::nullopt;
    // The version name is optional: a missing or non-string "<program>*" entry leaves it empty.
    const ArchiveValue* name = list->find((program + QLatin1Char('*')).toStdString());
    return VersionList{QString::fromStdString(build->toString()),
                       name && name->type() == ArchiveValue::Type::String
                           ? QString::fromStdString(name->toString())
                           : QString()};
}

VersionVerdict versionVerdict(const QString& ownBuild, const QString& listedBuild) {
    // Equal text counts as up to date even when neither text is a number.
    if (ownBuild == listedBuild)
        return VersionVerdict::UpToDate;
    // Compared as integers, as the build numbers are; a text that is no number counts as 0.
    const qint64 own = ownBuild.trimmed().toLongLong();
    const qint64 listed = listedBuild.trimmed().toLongLong();
    // Example: own "56" with listed "57" gives NewerRelease; "056" against "56" is equal as
    // numbers but differs as text, so it falls to NoVerdict.
    if (own < listed)
        return VersionVerdict::NewerRelease;
    if (own > listed)
        return VersionVerdict::NewerOwnBuild;
    return VersionVerdict::NoVerdict;
}

std::optional<QUrl> versionListAddress(const QString& configured) {
    QUrl url(configured.trimmed());
    if (!isWebAddress(url))
        return std::nullopt;
    QString path = url.path();
    // One trailing slash is dropped, so "/zelvox/" and "/zelvox" both become
    // "/zelvox/software/versionlist.xml".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/software/versionlist.xml"));
    return url;
}

std::optional<QUrl> downloadAddress(const QString& location, const QString& program,
                                    const QString& versionName) {
    QString safeName = versionName;
    // Keeps only letters, digits, dots, underscores and hyphens, then strips leading dots;
    // "../2.1" becomes "..2.1" and then "2.1".
    safeName.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")));
    safeName.remove(QRegularExpression(QStringLiteral("^\\.+")));
    // The location is joined as plain text with no separator, so it needs a trailing "/" for the
    // file name to form its own path segment.
    const QUrl url(location.trimmed() + program + QLatin1Char('-') + safeName + QStringLiteral(".dmg"));
    if (location.trimmed().isEmpty() || !isWebAddress(url))
        return std::nullopt;
    return url;
}

int answerVersionList(const QByteArray& data, const VersionCheckRequest& request) {
    const std::optional<VersionList> list = readVersionList(data, request.program);
    if (!list)
        return -1;
    Alert a;
    a.style = Alert::Style::Informational;
    switch (versionVerdict(request.ownBuild, list->build)) {
    case VersionVerdict::UpToDate:
        // A check at start stays quiet when the program is current; only a check the user asked
        // for says so.
        if (!request.askedByUser)
            return -1;
        a.title = tr("Your Software is up-to-date");
        a.message = tr("You have the most recent version of %1.").arg(request.program);
        a.buttons = {tr("OK")};
        return Services::alerts().runAlert(a);
    case VersionVerdict::NewerRelease: {
        // Unlike the other alerts, these texts do not go through tr.
        a.title = QStringLiteral("A New Version is Available");
        a.message =
            QStringLiteral("A new version of %1 is available version %2 (build %3). Would you like to "
                           "download the new version now?")
                .arg(request.program, list->versionName, list->build);
        a.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
        const int button = Services::alerts().runAlert(a);
        // Only the browser downloads; the program itself never fetches or runs a release.
        if (button == 0)
            if (const auto url =
                    downloadAddress(request.downloadLocation, request.program, list->versionName))
                Services::workspace().openUrl(*url);
        // The button is returned even when no download address could be formed and nothing was
        // opened.
        return button;
    }
    case VersionVerdict::NewerOwnBuild:
        a.title = tr("You have a newer version.");
        a.message = tr("You appear to have a newer version than the latest build.");
        a.buttons = {tr("OK")};
        return Services::alerts().runAlert(a);
    case VersionVerdict::NoVerdict:
        // NoVerdict falls through to -1 with no alert shown.
        break;
    }
    return -1;
}

QString buildNumber(const QString& version) {
    const QStringList parts = version.split(QLatin1Char('.'));
    qint64 build = 0;
    for (int k = 0; k < 3; ++k)
        build = build * 100 + (k < parts.size() ? parts.at(k).toLongLong() : 0);
    return QString::number(build);
}

QString programBuild() {
    // With no application object, or with the property unset or empty, the build comes from the
    // compiled-in version.
    const QVariant v = qApp ? qApp->property("CFBundleVersion") : QVariant();
    if (v.isValid() && !v.toString().isEmpty())
        return v.toString();
    return buildNumber(QStringLiteral(ZV_VERSION));
}

} // namespace platform
