#include "platform/commandline.h"

#include <cstdio>

namespace platform {

namespace {

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void printOut(const QString& text) {
    write(stdout, text);
}

void printErr(const QString& text) {
    write(stderr, text);
}

QString ParsedArguments::value(const QString& name, const QString& fallback) const {
    auto it = values.find(name);
    return it == values.end() || it->second.isEmpty() ? fallback : it->second.first();
}

QStringList ParsedArguments::all(const QString& name) const {
    auto it = values.find(name);
    return it == values.end() ? QStringList() : it->second;
}

ParsedArguments parseArguments(const QStringList& args, const std::map<QString, int>& valueCounts,
                               const QStringList& flags, const QStringList& repeatable) {
    ParsedArguments p;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--")) || a == QLatin1String("--")) {
            p.positional << a;
            continue;
        }
        const QString name = a.mid(2);
        if (flags.contains(name)) {
            if (!p.flags.contains(name))
                p.flags << name;
            continue;
        }
        auto it = valueCounts.find(name);
        if (it == valueCounts.end()) {
            p.error = QStringLiteral("Unknown option %1.").arg(a);
            return p;
        }
        if (p.values.count(name) && !repeatable.contains(name)) {
            p.error = QStringLiteral("The option %1 is given twice.").arg(a);
            return p;
        }
        if (i + it->second >= args.size()) {
            p.error = QStringLiteral("The option %1 needs %2.")
                          .arg(a, it->second == 1 ? QStringLiteral("a value")
                                                  : QStringLiteral("%1 values").arg(it->second));
            return p;
        }
        QStringList& values = p.values[name];
        for (int k = 0; k < it->second; ++k)
            values << args[++i];
    }
    return p;
}

} // namespace platform
