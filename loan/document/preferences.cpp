/*
 * Holds the one table of preference keys, types and factory values, built on first use, and the
 * object that moves values between that table, the store and three maps. The constructor fills
 * curValues from the store, or from factory values where the store has none, and copies them into
 * origValues and displayedValues. The window edits displayedValues and commits them into
 * curValues. saveDefaults writes to the store only when some key differs from origValues under its
 * type's comparison. Numbers are kept as float QVariants throughout.
 */
#include "loan/document/preferences.h"

#include "platform/launchoption.h"

#include <QDebug>

namespace quillo {

// These texts are the stored values of PPYReportCalcMethod; rowForCalcMethod matches only the
// second exactly, so any other stored text reads as row 0.
const char* const Preferences::calcMethodHalfMonthly = "50% and 25% of monthly respectively";
const char* const Preferences::calcMethodOfYearly = "1/26 and 1/52 of yearly respectively";

namespace {

// keys keeps insertion order, which is the order of every read and write; values and types are
// looked up by name.
struct Factory {
    QStringList keys;
    QVariantMap values;
    QMap<QString, Preferences::Type> types;
    void add(const QString& key, Preferences::Type type, const QVariant& value) {
        keys << key;
        values.insert(key, value);
        types.insert(key, type);
    }
};

const Factory& factory() {
    // Built once on the first call and constant afterwards; every static accessor reads this one
    // table.
    static const Factory f = [] {
        using T = Preferences::Type;
        Factory f;
        auto num = [&](const char* k, double v) {
            // Factory numbers are stored as float, so 0.32 is kept at single precision, the same
            // precision sameValue compares in.
            f.add(QString::fromLatin1(k), T::Number, QVariant(float(v)));
        };
        auto str = [&](const char* k, const char* v) {
            f.add(QString::fromLatin1(k), T::String, QString::fromUtf8(v));
        };
        auto flag = [&](const char* k, bool v) { f.add(QString::fromLatin1(k), T::Boolean, v); };
        num("Principal", 100000);
        num("Period", 25);
        num("PaymentsPerYear", 12);
        num("Payment", 0);
        num("InterestRate", 5);
        num("TPYIC", 12);
        str("PrintTitle", "Amortization Schedule");
        flag("PrintPageNumbers", true);
        num("Appreciation", 0);
        str("AppreciationPM", "Per Year");
        flag("ExtraColColor", true);
        flag("HistoryDrawerOpen", false);
        num("GDSMax", 0.32);
        num("TDSMax", 0.4);
        flag("isBalloonLoan", false);
        num("BalloonPeriod", 0);
        num("BalloonPayment", 0);
        flag("PaymentsGrid", false);
        flag("BalanceGrid", true);
        flag("YearsGrid", true);
        flag("DisplayToday", false);
        flag("DisplayBalanceValues", true);
        flag("DisplayYearsValues", true);
        flag("XMLExportLD", true);
        // Seven loan-to-value bands: RangeToN is the band's upper bound in percent and RangeRateN
        // its insurance rate in percent, read in order by calculateInsuranceFromRange.
        const double rangeTo[] = {65, 75, 80, 85, 90, 95, 100};
        const double rangeRate[] = {0.5, 0.65, 1, 1.75, 2, 3.25, 0};
        for (int n = 1; n <= 7; ++n)
            num(QStringLiteral("RangeTo%1").arg(n).toLatin1().constData(), rangeTo[n - 1]);
        for (int n = 1; n <= 7; ++n)
            num(QStringLiteral("RangeRate%1").arg(n).toLatin1().constData(), rangeRate[n - 1]);
        str("OpenDocumentOnLaunchOption", "Open new");
        str("FieldDateFormat", "%d %b %Y");
        str("PPYReportCalcMethod", Preferences::calcMethodHalfMonthly);
        flag("NewVersionCheckOnStart", true);
        for (const char* k :
             {"PrintPeriodBeginsColumn", "PrintExtraPmtsColumn", "PrintSkipColumn",
              "PrintStartingBalanceColumn", "PrintEndingBalanceColumn", "PrintPrincipalColumn",
              "PrintInterestColumn", "PrintEstValueColumn", "PrintEstEquityColumn",
              "PrintTotalPrincipalColumn", "PrintTotalInterestColumn", "PrintPaymentPIColumn"})
            flag(k, true);
        return f;
    }();
    return f;
}

// Compares in the key's type, so a float and a double QVariant holding the same value count as
// equal, and numbers are compared after narrowing to float.
bool sameValue(Preferences::Type type, const QVariant& a, const QVariant& b) {
    switch (type) {
    case Preferences::Type::Number:
        return a.toFloat() == b.toFloat();
    case Preferences::Type::Boolean:
        return a.toBool() == b.toBool();
    case Preferences::Type::String:
        return a.toString() == b.toString();
    }
    return false;
}

} // namespace

Preferences::Preferences(platform::PreferencesStore& store) : store_(store) {
    curValues = preferencesFromDefaults();
    origValues = curValues;
    displayedValues = curValues;
}

QVariant Preferences::objectForKey(const QString& key) const {
    return curValues.value(key);
}
float Preferences::floatForKey(const QString& key) const {
    return objectForKey(key).toFloat();
}
bool Preferences::boolForKey(const QString& key) const {
    return objectForKey(key).toBool();
}
QString Preferences::stringForKey(const QString& key) const {
    return objectForKey(key).toString();
}

const QStringList& Preferences::keys() {
    return factory().keys;
}
// A key not in the table counts as String.
Preferences::Type Preferences::typeOf(const QString& key) {
    return factory().types.value(key, Type::String);
}
const QVariantMap& Preferences::factoryValues() {
    return factory().values;
}

// Converts a control's value to the key's type, so a double from a control is stored as a float.
QVariant Preferences::typed(const QString& key, const QVariant& v) {
    switch (typeOf(key)) {
    case Type::Number:
        return {v.toFloat()};
    case Type::Boolean:
        return {v.toBool()};
    case Type::String:
        return {v.toString()};
    }
    return v;
}

// Only keys in the table are read; any other keys in the store are ignored.
QVariantMap Preferences::preferencesFromDefaults() const {
    const platform::PreferencesStore& s = store_;
    QVariantMap values;
    for (const QString& key : keys()) {
        if (!s.contains(key)) {
            values.insert(key, factoryValues().value(key));
            continue;
        }
        switch (typeOf(key)) {
        case Type::Number:
            values.insert(key, QVariant(s.floatValue(key)));
            break;
        case Type::Boolean:
            values.insert(key, QVariant(s.boolValue(key)));
            break;
        case Type::String:
            values.insert(key, QVariant(s.stringValue(key)));
            break;
        }
    }
    return values;
}

void Preferences::savePreferencesToDefaults(const QVariantMap& values) {
    platform::PreferencesStore& s = store_;
    for (const QString& key : keys()) {
        // A key missing from values takes its factory value and is therefore removed, so the store
        // keeps only values that differ from the factory.
        const QVariant v = values.value(key, factoryValues().value(key));
        if (sameValue(typeOf(key), v, factoryValues().value(key))) {
            s.remove(key);
            continue;
        }
        switch (typeOf(key)) {
        case Type::Number:
            s.setFloat(key, v.toFloat());
            break;
        case Type::Boolean:
            s.setBool(key, v.toBool());
            break;
        case Type::String:
            s.setString(key, v.toString());
            break;
        }
    }
    QString error;
    // A failed sync is only warned about; the values in memory are kept.
    if (!s.sync(&error))
        qWarning().noquote() << "Could not save the preferences:" << error;
}

// When any key differs, every key is written back, not only the changed one.
void Preferences::saveDefaults() {
    bool differs = false;
    for (const QString& key : keys())
        if (!sameValue(typeOf(key), curValues.value(key), origValues.value(key)))
            differs = true;
    if (differs)
        savePreferencesToDefaults(curValues);
}

void Preferences::miscChanged(const QString& key, const QVariant& value) {
    displayedValues.insert(key, typed(key, value));
    commitDisplayedValues();
}

void Preferences::commitDisplayedValues() {
    curValues = displayedValues;
}
void Preferences::discardDisplayedValues() {
    displayedValues = curValues;
}

// Only curValues and displayedValues change. origValues keeps what was read, so saveDefaults later
// finds a difference and removes the stored keys.
void Preferences::revertToDefault() {
    curValues = factoryValues();
    discardDisplayedValues();
}

int Preferences::rowForLaunchOption(const QString& option) {
    return platform::rowForLaunchOption(option);
}

QString Preferences::launchOptionForRow(int row) {
    return platform::launchOptionForRow(row);
}

int Preferences::rowForCalcMethod(const QString& method) {
    return method == QLatin1String(calcMethodOfYearly) ? 1 : 0;
}

QString Preferences::calcMethodForRow(int row) {
    switch (row) {
    case 0:
        return QString::fromLatin1(calcMethodHalfMonthly);
    case 1:
        return QString::fromLatin1(calcMethodOfYearly);
    // An unknown row is reported and falls back to the first method.
    default:
        qWarning().noquote() << "Error in preferences when selecting PPY report calculation method.";
        return QString::fromLatin1(calcMethodHalfMonthly);
    }
}

} // namespace quillo
