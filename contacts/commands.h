// carddrop export [--vcf PATH ...] [--output FILE] [--encoding latin1|utf8] [--last-first]
// Exports the people of the vCard files or folders given, or of the desktop's address books when
// none is, to FILE or to stdout. The command line does not read the window's settings: without
// --last-first the book's default is first name first, without --encoding the file is Latin-1.
#pragma once

#include "contacts/core/csvexport.h"
#include "platform/commandline.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace carddrop {

struct ExportOptions {
    QStringList vcfPaths; // empty: the desktop's address books
    QString output;       // empty: stdout
    TextEncoding encoding = TextEncoding::Latin1;
    bool lastFirst = false;
};

struct ParsedExport {
    bool ok = false;
    QString error; // a usage error
    ExportOptions options;
};
ParsedExport parseExportArguments(const QStringList& args);

inline const QString kExportUsage =
    QStringLiteral("[--vcf PATH ...] [--output FILE] [--encoding latin1|utf8] [--last-first]");

// Runs the command: 0 when the file was written, 1 for a source that cannot be read or a file
// that cannot be written, 2 for a usage error. The file bytes go to io.out when no --output is
// given; messages go to io.err.
int runExportCommand(const QStringList& args, platform::CommandIO& io, int desktopTimeoutMs = 20000);

std::vector<platform::Subcommand> subcommands();

} // namespace carddrop
