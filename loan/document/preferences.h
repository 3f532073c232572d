// Preferences: the one place that knows Quillo's preference keys, their types and factory
// values. The owner of the program (its controller, a command, a test) makes one on the store it
// opened and hands it to what reads preferences; every reader asks objectForKey() for the value
// in force. The preferences window edits displayedValues; a change takes effect at once
// (commitDisplayedValues) and is written back to the store at quit (saveDefaults), with keys
// equal to their factory value removed.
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

    // Reads the values in force from store, which must outlive this object.
    explicit Preferences(platform::PreferencesStore& store);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    platform::PreferencesStore& store() const { return store_; }

    QVariant objectForKey(const QString& key) const;
    // Typed reads of the value in force.
    float floatForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;

    static const QStringList& keys(); // all 54
    static Type typeOf(const QString& key);
    static const QVariantMap& factoryValues();

    // The store's values, factory values where it holds none.
    QVariantMap preferencesFromDefaults() const;
    void savePreferencesToDefaults(const QVariantMap& values);
    // Writes the values in force back when they differ from those read.
    void saveDefaults();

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
    static QVariant typed(const QString& key, const QVariant& v);

    platform::PreferencesStore& store_;
};

} // namespace quillo
