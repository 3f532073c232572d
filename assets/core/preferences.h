// Preferences: Tallymere's six keys, their types and factory values. The core asks the typed
// readers for the value in force; the preferences window (later) edits them through the same
// store, which drops a key equal to its factory value.
#pragma once

#include "platform/preferences.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tallymere {

class Preferences {
public:
    // Uses store from now on (nullptr: the program's own store, created on first use).
    static void setStore(platform::PreferencesStore* store);
    static platform::PreferencesStore& store();

    static const QVariantMap& factoryValues();
    static const QStringList& keys();

    static bool addWithExistingFields();
    static bool openListDrawer();
    static QString openDocumentOnLaunchOption();
    static QString fieldDateFormat();
    static bool includeCommentsInSQLFiles();
    static bool newVersionCheckOnStart();
};

} // namespace tallymere
