// The recent documents of a program, newest first, kept in its preferences store so that they
// survive the run and feed the Open Recent menu and "Open last" at start.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

class PreferencesStore;

class RecentDocuments {
public:
    explicit RecentDocuments(PreferencesStore& store, QString key = QStringLiteral("RecentDocuments"),
                             int limit = 10);

    QStringList paths() const;
    // Puts the document's absolute path in front (once) and drops the oldest beyond the limit.
    // Written to the settings file at once: another window or the next run sees it.
    void note(const QString& path);
    void clear();

private:
    void store(const QStringList& paths);

    PreferencesStore& store_;
    QString key_;
    int limit_;
};

} // namespace platform
