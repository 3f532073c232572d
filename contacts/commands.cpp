#include "contacts/commands.h"

#include "contacts/core/exportfile.h"
#include "contacts/core/sources.h"

#include <QCoreApplication>

namespace carddrop {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("carddrop::CommandLine", text);
}

void say(std::FILE* err, const QString& message) {
    const QByteArray bytes = (QStringLiteral("carddrop: ") + message + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), err);
    std::fflush(err);
}

} // namespace

ParsedExport parseExportArguments(const QStringList& args) {
    ParsedExport parsed;
    ExportOptions& o = parsed.options;
    bool outputSeen = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        QString value;
        bool hasInlineValue = false;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasInlineValue = true;
        }
        auto takeValue = [&](QString& into) {
            if (hasInlineValue) {
                into = value;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (arg == QLatin1String("--vcf")) {
            QString path;
            if (!takeValue(path) || path.isEmpty()) {
                parsed.error = tr("--vcf needs a file or folder.");
                return parsed;
            }
            o.vcfPaths.append(path);
            // "--vcf a.vcf b.vcf": the paths that follow, up to the next option, belong to it.
            while (!hasInlineValue && i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                o.vcfPaths.append(args[++i]);
        } else if (arg == QLatin1String("--output")) {
            if (outputSeen || !takeValue(o.output) || o.output.isEmpty()) {
                parsed.error =
                    outputSeen ? tr("--output is given twice.") : tr("--output needs a file name.");
                return parsed;
            }
            outputSeen = true;
        } else if (arg == QLatin1String("--encoding")) {
            QString name;
            if (!takeValue(name)) {
                parsed.error = tr("--encoding needs latin1 or utf8.");
                return parsed;
            }
            const auto encoding = encodingFromName(name);
            if (!encoding) {
                parsed.error = tr("Unknown encoding “%1”: use latin1 or utf8.").arg(name);
                return parsed;
            }
            o.encoding = *encoding;
        } else if (arg == QLatin1String("--last-first") && !hasInlineValue) {
            o.lastFirst = true;
        } else {
            parsed.error = tr("Unknown argument “%1”.").arg(args[i]);
            return parsed;
        }
    }
    parsed.ok = true;
    return parsed;
}

int runExportCommand(const QStringList& args, std::FILE* out, std::FILE* err, int desktopTimeoutMs) {
    const ParsedExport parsed = parseExportArguments(args);
    if (!parsed.ok) {
        say(err, parsed.error);
        say(err, tr("usage: carddrop export %1").arg(kExportUsage));
        return 2;
    }
    const ExportOptions& o = parsed.options;
    NameOrdering book;
    book.defaultOrdering = o.lastFirst ? kABLastNameFirst : kABFirstNameFirst;
    QByteArray bytes;
    if (o.vcfPaths.isEmpty()) {
        const LoadResult loaded = loadSource(Source::desktop(), desktopTimeoutMs);
        for (const QString& warning : loaded.warnings)
            say(err, warning);
        if (!loaded.ok) {
            say(err, loaded.error);
            return 1;
        }
        bytes = csvFormatDatabaseForPersonEnumerator(loaded.people, book, o.encoding);
    } else {
        // vCard files go straight to the file's bytes, with no list of people in between.
        CsvResult exported = exportVCardPaths(o.vcfPaths, book, o.encoding);
        if (!exported.ok) {
            say(err, exported.error);
            return 1;
        }
        bytes = std::move(exported.bytes);
    }
    if (o.output.isEmpty()) {
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) != size_t(bytes.size()) ||
            std::fflush(out) != 0) {
            say(err, tr("The contacts could not be written to the standard output."));
            return 1;
        }
        return 0;
    }
    const platform::WriteResult written = platform::writeFileAtomically(o.output, bytes);
    if (!written.ok) {
        say(err, written.error.isEmpty() ? tr("The file “%1” could not be written.").arg(o.output)
                                         : written.error);
        return 1;
    }
    return 0;
}

} // namespace carddrop
