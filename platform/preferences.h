// The per-user preferences store: typed keys with factory values. A key that was never set
// answers its factory value; setting a key to its factory value removes it from the store, so
// the file holds only what the user changed. QSettings underneath, one file per program:
// ~/.config/<Program>/<Program>.conf, in "key=value" lines of the store's own codec (plain text
// for scalars, JSON behind "@json:" for lists, dictionaries and data), which never hands file
// bytes to Qt's binary value decoder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class QSettings;

namespace platform {

class PreferencesStore {
public:
    // The store of a program's own file (QSettings, ini format).
    explicit PreferencesStore(const QString& program);
    // A store kept in memory only, for tests.
    static std::unique_ptr<PreferencesStore> inMemory();
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // Factory values; registering again replaces the earlier ones of the same keys.
    void registerDefaults(const QVariantMap& factory);
    QVariant factoryValue(const QString& key) const;

    // The stored value, else the factory value, else an invalid QVariant.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const; // stored, not factory

    // Numbers are kept in single precision, as the desktop's preferences keep floats.
    float floatValue(const QString& key) const;
    int intValue(const QString& key) const;
    bool boolValue(const QString& key) const;
    QString stringValue(const QString& key) const;
    QByteArray dataValue(const QString& key) const;
    QVariantList arrayValue(const QString& key) const;
    QVariantMap dictionaryValue(const QString& key) const;

    void setFloat(const QString& key, float value);
    void setInt(const QString& key, int value);
    void setBool(const QString& key, bool value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setArray(const QString& key, const QVariantList& value);
    void setDictionary(const QString& key, const QVariantMap& value);
    // Stores value, or removes the key when value equals its factory value.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Every key the store holds (not the factory ones), and removing them all: the program
    // then answers factory values and the file holds nothing.
    QStringList storedKeys() const;
    void removeAll();
    // The settings file; empty for a store in memory.
    QString filePath() const;

    // Writes pending changes to disk; false with the reason when the file cannot be written.
    bool sync(QString* error = nullptr);

private:
    PreferencesStore();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
