// Where Lorestash keeps its files: a data folder "Lorestash/" inside the folder named by the
// preference loadAndSavePath, holding the knowledge base, the templates and the attachments.
#pragma once

#include <QString>

namespace platform {
class PreferencesStore;
}

namespace lorestash {

inline const QString kLoadAndSavePathKey = QStringLiteral("loadAndSavePath");
inline const QString kDefaultLoadAndSavePath = QStringLiteral("~/Documents/");

// The web window's start page (empty: Lorestash's own page, so nothing is fetched unasked) and
// the address of the web search service.
inline const QString kStartPageKey = QStringLiteral("webStartPage");
inline const QString kSearchServiceKey = QStringLiteral("webSearchService");

// Registers the factory values of loadAndSavePath and the web settings, so the keys always
// have a value.
void registerDefaults(platform::PreferencesStore& prefs);

// The paths below one value of loadAndSavePath. The value is joined to the file names as it
// stands (a value typed without a trailing "/" is used unchanged) and a leading "~" is
// expanded; the results are plain paths, read and written directly, so any folder name works.
class Locations {
public:
    explicit Locations(QString loadAndSavePath) : base_(std::move(loadAndSavePath)) {}

    const QString& loadAndSavePath() const { return base_; }
    QString dataFolder() const { return expanded(QStringLiteral("Lorestash/")); }
    QString knowledgeBaseFile() const { return expanded(QStringLiteral("Lorestash/Lorestash.xml")); }
    QString templateFile() const { return expanded(QStringLiteral("Lorestash/Templates.xml")); }
    QString attachmentsFolder() const { return expanded(QStringLiteral("Lorestash/files/")); }
    // The last knowledge bases that a save replaced, and copies of damaged ones.
    QString backupsFolder() const { return expanded(QStringLiteral("Lorestash/backups/")); }
    // Where the attached file of the post with this identifier is stored.
    QString attachmentPath(const QString& identifier) const { return attachmentsFolder() + identifier; }

private:
    QString expanded(const QString& rest) const;
    QString base_;
};

} // namespace lorestash
