#include "assets/core/preferences.h"

#include <memory>

namespace tallymere {

namespace {

platform::PreferencesStore* g_store = nullptr;
std::unique_ptr<platform::PreferencesStore> g_own;

} // namespace

const QVariantMap& Preferences::factoryValues() {
    static const QVariantMap values = {
        {QStringLiteral("AddWithExistingFields"), true},
        {QStringLiteral("OpenListDrawer"), true},
        {QStringLiteral("OpenDocumentOnLaunchOption"), QStringLiteral("Open new")},
        {QStringLiteral("FieldDateFormat"), QStringLiteral("%d %b %Y")},
        {QStringLiteral("IncludeCommentsInSQLFiles"), true},
        {QStringLiteral("NewVersionCheckOnStart"), true},
    };
    return values;
}

const QStringList& Preferences::keys() {
    static const QStringList k = {
        QStringLiteral("AddWithExistingFields"),      QStringLiteral("OpenListDrawer"),
        QStringLiteral("OpenDocumentOnLaunchOption"), QStringLiteral("FieldDateFormat"),
        QStringLiteral("IncludeCommentsInSQLFiles"),  QStringLiteral("NewVersionCheckOnStart")};
    return k;
}

void Preferences::setStore(platform::PreferencesStore* store) {
    g_store = store;
    if (g_store)
        g_store->registerDefaults(factoryValues());
}

platform::PreferencesStore& Preferences::store() {
    if (g_store)
        return *g_store;
    if (!g_own) {
        g_own = std::make_unique<platform::PreferencesStore>(QStringLiteral("Tallymere"));
        g_own->registerDefaults(factoryValues());
    }
    return *g_own;
}

bool Preferences::addWithExistingFields() {
    return store().boolValue(QStringLiteral("AddWithExistingFields"));
}
bool Preferences::openListDrawer() {
    return store().boolValue(QStringLiteral("OpenListDrawer"));
}
QString Preferences::openDocumentOnLaunchOption() {
    return store().stringValue(QStringLiteral("OpenDocumentOnLaunchOption"));
}
QString Preferences::fieldDateFormat() {
    const QString f = store().stringValue(QStringLiteral("FieldDateFormat"));
    return f.isEmpty() ? QStringLiteral("%d %b %Y") : f;
}
bool Preferences::includeCommentsInSQLFiles() {
    return store().boolValue(QStringLiteral("IncludeCommentsInSQLFiles"));
}
bool Preferences::newVersionCheckOnStart() {
    return store().boolValue(QStringLiteral("NewVersionCheckOnStart"));
}

} // namespace tallymere
