// Tallymere's six preferences, their types and factory values, read from the preferences store
// the program hands in (the user's own store, or one in memory in tests). The preferences window
// edits them through the same store, which drops a key equal to its factory value.
#pragma once

#include "platform/preferences.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tallymere {

class Preferences {
public:
    // Registers the factory values with the store.
    explicit Preferences(platform::PreferencesStore& store);

    static const QVariantMap& factoryValues();
    static const QStringList& keys();
    // The store of the user's own settings file.
    static QString programName() { return QStringLiteral("Tallymere"); }

    platform::PreferencesStore& store() const { return *store_; }

    bool addWithExistingFields() const;
    bool openListDrawer() const;
    QString openDocumentOnLaunchOption() const;
    QString fieldDateFormat() const;
    bool includeCommentsInSQLFiles() const;
    bool newVersionCheckOnStart() const;

private:
    platform::PreferencesStore* store_;
};

} // namespace tallymere
