// A settings file edited by hand, or left half-written, must read as factory values where it
// makes no sense, never crash. Every input is written as a program's settings file and read
// through a store with factory values of every type.
#include "platform/preferences.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir& configHome() {
    static QTemporaryDir dir;
    static const bool set = [] {
        ::setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        return true;
    }();
    (void)set;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "preferences_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static int run = 0;
    // QSettings caches what it read per file for the whole process: each run gets a new program.
    const QString program = QStringLiteral("Fuzz%1").arg(++run);
    const QString folder = configHome().path() + QLatin1Char('/') + program;
    QDir().mkpath(folder);
    {
        QFile file(folder + QLatin1Char('/') + program + QStringLiteral(".conf"));
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    {
        platform::PreferencesStore store(program);
        store.registerDefaults({{QStringLiteral("Number"), 0.5f},
                                {QStringLiteral("Count"), 3},
                                {QStringLiteral("Flag"), true},
                                {QStringLiteral("Name"), QStringLiteral("x")},
                                {QStringLiteral("Blob"), QByteArray("ab")},
                                {QStringLiteral("List"), QVariantList{1, QStringLiteral("a")}},
                                {QStringLiteral("Map"), QVariantMap{{QStringLiteral("k"), 2.5}}}});
        (void)store.floatValue(QStringLiteral("Number"));
        (void)store.intValue(QStringLiteral("Count"));
        (void)store.boolValue(QStringLiteral("Flag"));
        (void)store.stringValue(QStringLiteral("Name"));
        (void)store.dataValue(QStringLiteral("Blob"));
        (void)store.arrayValue(QStringLiteral("List"));
        (void)store.dictionaryValue(QStringLiteral("Map"));
        (void)store.value(QStringLiteral("Unknown"));
        store.setFloat(QStringLiteral("Number"), 0.5f);
    }
    QDir(folder).removeRecursively();
    return 0;
}
