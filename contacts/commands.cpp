/*
 * Turns the command line of the export subcommand into options and runs it. parseExportArguments
 * yields ExportOptions or a usage error, and runExportCommand reads people from the vCard paths or
 * from the desktop's address books, builds the file bytes and sends them to stdout or to an
 * atomically replaced file. Messages go to io.err through say with a "carddrop: " prefix; the exit
 * code is 2 for a usage error, 1 for a read or write failure and 0 otherwise.
 */
#include "contacts/commands.h"

#include "contacts/core/exportfile.h"
#include "contacts/core/sources.h"

#include <QCoreApplication>

namespace carddrop {

namespace {

// Translations are looked up under the context "carddrop::CommandLine".
QString tr(const char* text) {
    return QCoreApplication::translate("carddrop::CommandLine", text);
}

void say(platform::CommandStream& err, const QString& message) {
    err << QStringLiteral("carddrop: ") << message << '\n';
}

} // namespace

ParsedExport parseExportArguments(const QStringList& args) {
    ParsedExport parsed;
    platform::OptionSpec accepted;
    // "--vcf a.vcf b.vcf": the paths that follow, up to the next option, belong to it.
    accepted.values = {{QStringLiteral("vcf"), platform::oneOrMore},
                       {QStringLiteral("output"), 1},
                       {QStringLiteral("encoding"), 1}};
    accepted.repeatable = {QStringLiteral("vcf"), QStringLiteral("encoding")};
    accepted.flags = {QStringLiteral("last-first")};
    // A parser error is returned as it stands, before positional arguments or any option value is
    // checked.
    const platform::ParsedArguments p = platform::parseArguments(args, accepted);
    if (!p.error.isEmpty()) {
        parsed.error = p.error;
        return parsed;
    }
    // The export takes no bare arguments, so a path must follow --vcf; the first stray argument is
    // named in the error.
    if (!p.positional.isEmpty()) {
        parsed.error = tr("Unknown argument “%1”.").arg(p.positional.first());
        return parsed;
    }
    ExportOptions& o = parsed.options;
    o.vcfPaths = p.all(QStringLiteral("vcf"));
    // An empty value among the --vcf paths is refused rather than taken as a path.
    if (o.vcfPaths.contains(QString())) {
        parsed.error = tr("--vcf needs a file or folder.");
        return parsed;
    }
    o.output = p.value(QStringLiteral("output"));
    // has() separates an absent --output, which means stdout, from one given an empty value, which
    // would otherwise also mean stdout.
    if (p.has(QStringLiteral("output")) && o.output.isEmpty()) {
        parsed.error = tr("--output needs a file name.");
        return parsed;
    }
    // Without --encoding, o.encoding keeps its Latin-1 default.
    if (p.has(QStringLiteral("encoding"))) {
        const QString name = p.value(QStringLiteral("encoding"));
        const auto encoding = encodingFromName(name);
        if (!encoding) {
            parsed.error = tr("Unknown encoding “%1”: use latin1 or utf8.").arg(name);
            return parsed;
        }
        o.encoding = *encoding;
    }
    o.lastFirst = p.flags.contains(QStringLiteral("last-first"));
    parsed.ok = true;
    return parsed;
}

int runExportCommand(const QStringList& args, platform::CommandIO& io, int desktopTimeoutMs) {
    const ParsedExport parsed = parseExportArguments(args);
    if (!parsed.ok) {
        say(io.err, parsed.error);
        say(io.err, tr("usage: carddrop export %1").arg(kExportUsage));
        return 2;
    }
    const ExportOptions& o = parsed.options;
    NameOrdering book;
    // Only defaultOrdering is set, from --last-first; the stored preference is not read.
    book.defaultOrdering = o.lastFirst ? kABLastNameFirst : kABFirstNameFirst;
    QByteArray bytes;
    // With no --vcf the desktop's books are read, waiting at most desktopTimeoutMs; warnings about
    // books left out are printed even when the read then fails.
    if (o.vcfPaths.isEmpty()) {
        const LoadResult loaded = loadSource(Source::desktop(), desktopTimeoutMs);
        for (const QString& warning : loaded.warnings)
            say(io.err, warning);
        if (!loaded.ok) {
            say(io.err, loaded.error);
            return 1;
        }
        bytes = csvFormatDatabaseForPersonEnumerator(loaded.people, book, o.encoding);
    } else {
        // vCard files go straight to the file's bytes, with no list of people in between.
        CsvResult exported = exportVCardPaths(o.vcfPaths, book, o.encoding);
        if (!exported.ok) {
            say(io.err, exported.error);
            return 1;
        }
        bytes = std::move(exported.bytes);
    }
    // With no --output the exit code is 0 here whatever happens to the write.
    if (o.output.isEmpty()) {
        // Written as the file's own bytes (Latin-1 or UTF-8); a failed write is reported when the
        // command ends.
        io.out.write(bytes);
        return 0;
    }
    // A failed write with no message of its own gets one that names the path.
    const platform::WriteResult written = platform::writeFileAtomically(o.output, bytes);
    if (!written.ok) {
        say(io.err, written.error.isEmpty() ? tr("The file “%1” could not be written.").arg(o.output)
                                            : written.error);
        return 1;
    }
    return 0;
}

// The subcommand uses runExportCommand's default desktop timeout.
std::vector<platform::Subcommand> subcommands() {
    return {{QStringLiteral("export"), kExportUsage,
             QStringLiteral("write the contacts CSV file to FILE or stdout"),
             [](const QStringList& args, platform::CommandIO& io) { return runExportCommand(args, io); }}};
}

} // namespace carddrop
