/*
 * Keeps the recent paths as a string array under one key of the preferences store, and rewrites
 * and syncs the whole array on each change.
 */
#include "platform/recentdocuments.h"

#include "platform/preferences.h"

#include <QFileInfo>

namespace platform {

RecentDocuments::RecentDocuments(PreferencesStore& store, QString key, int limit)
    : store_(store), key_(std::move(key)), limit_(limit) {}

QStringList RecentDocuments::paths() const {
    QStringList list;
    // Non-strings, empty strings and repeats are skipped before the limit is applied, so {"/x", 7,
    // "/x", ""} reads as {"/x"}.
    for (const QVariant& v : store_.arrayValue(key_))
        if (v.typeId() == QMetaType::QString && !v.toString().isEmpty() && !list.contains(v.toString()))
            list << v.toString();
    return list.mid(0, limit_);
}

void RecentDocuments::note(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = paths();
    list.removeAll(absolute);
    list.prepend(absolute);
    store(list.mid(0, limit_));
}

void RecentDocuments::clear() {
    store({});
}

void RecentDocuments::store(const QStringList& paths) {
    // An empty list removes the key rather than storing an empty array.
    if (paths.isEmpty()) {
        store_.remove(key_);
    } else {
        QVariantList values;
        for (const QString& p : paths)
            values << p;
        store_.setArray(key_, values);
    }
    store_.sync();
}

} // namespace platform
