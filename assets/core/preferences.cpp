/*
 * Reads Tallymere's preferences from the store handed in, one store key per getter. The
 * constructor registers the factory values first, so a key the user never set reads as its factory
 * value. Only the store's address is kept, so the store must outlive this object.
 */
#include "assets/core/preferences.h"

namespace tallymere {

Preferences::Preferences(platform::PreferencesStore& store) : store_(&store) {
    store.registerDefaults(factoryValues());
}

const QVariantMap& Preferences::factoryValues() {
    // Built once, on the first call. These are the values handed to registerDefaults.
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
    // The same six names as factoryValues, in the declared order; iterating the QVariantMap would
    // give them sorted alphabetically.
    static const QStringList k = {
        QStringLiteral("AddWithExistingFields"),      QStringLiteral("OpenListDrawer"),
        QStringLiteral("OpenDocumentOnLaunchOption"), QStringLiteral("FieldDateFormat"),
        QStringLiteral("IncludeCommentsInSQLFiles"),  QStringLiteral("NewVersionCheckOnStart")};
    return k;
}

bool Preferences::addWithExistingFields() const {
    return store_->boolValue(QStringLiteral("AddWithExistingFields"));
}
bool Preferences::openListDrawer() const {
    return store_->boolValue(QStringLiteral("OpenListDrawer"));
}
QString Preferences::openDocumentOnLaunchOption() const {
    return store_->stringValue(QStringLiteral("OpenDocumentOnLaunchOption"));
}
QString Preferences::fieldDateFormat() const {
    const QString f = store_->stringValue(QStringLiteral("FieldDateFormat"));
    // A stored empty text is replaced by the factory format, so callers never get an empty date
    // format.
    return f.isEmpty() ? QStringLiteral("%d %b %Y") : f;
}
bool Preferences::includeCommentsInSQLFiles() const {
    return store_->boolValue(QStringLiteral("IncludeCommentsInSQLFiles"));
}
bool Preferences::newVersionCheckOnStart() const {
    return store_->boolValue(QStringLiteral("NewVersionCheckOnStart"));
}

} // namespace tallymere
