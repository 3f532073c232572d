// Preferences: the one place that knows Quillo's preference keys, their types and factory
// values. Every other part asks objectForKey() for the value in force. The preferences
// window edits displayedValues; a change takes effect at once (commitDisplayedValues) and is
// written back to the store at quit, with keys equal to their factory value removed.
#pragma once

#include "platform/preferences.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace quillo {

class Preferences {
public:
    enum class Type { Number, String, Boolean };

    // Uses store for the shared instance from now on (nullptr: the program's own store,
    // created on first use) and forgets the current shared instance.
    static void setStore(platform::PreferencesStore* store);
    static platform::PreferencesStore& store();

    static Preferences& sharedInstance();
    static QVariant objectForKey(const QString& key);
    // Typed reads of the value in force.
    static float floatForKey(const QString& key);
    static bool boolForKey(const QString& key);
    static QString stringForKey(const QString& key);

    static const QStringList& keys(); // all 54
    static Type typeOf(const QString& key);
    static const QVariantMap& factoryValues();

    static QVariantMap preferencesFromDefaults();
    static void savePreferencesToDefaults(const QVariantMap& values);
    static void saveDefaults();

    QVariantMap curValues;
    QVariantMap origValues;
    QVariantMap displayedValues;

    // What a control change does: the value goes into displayedValues (numbers in single
    // precision) and takes effect at once.
    void miscChanged(const QString& key, const QVariant& value);
    void commitDisplayedValues();
    void discardDisplayedValues();
    void ok() { commitDisplayedValues(); }
    void revert() { discardDisplayedValues(); }
    void revertToDefault();

    // The two radio groups of the window.
    static int rowForLaunchOption(const QString& option);
    static QString launchOptionForRow(int row);
    static int rowForCalcMethod(const QString& method);
    static QString calcMethodForRow(int row);

    static const char* const calcMethodHalfMonthly; // "50% and 25% of monthly respectively"
    static const char* const calcMethodOfYearly;    // "1/26 and 1/52 of yearly respectively"

private:
    Preferences();
    static QVariant typed(const QString& key, const QVariant& v);
};

} // namespace quillo
