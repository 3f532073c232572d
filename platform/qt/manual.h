// The manual page and the bash completion of a program, made at build time from the same
// subcommand table that its --help prints, so the three never disagree.
#pragma once

#include "platform/qt/program.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace platform {

// One option of a usage line: "--format csv-cr|csv-crlf" is {"--format", {"csv-cr|csv-crlf"}},
// "--text CHOICE OUT" is {"--text", {"CHOICE", "OUT"}}, "--vcf PATH ..." is {"--vcf", {"PATH"}}
// with repeats set, and a switch has no values.
struct UsageOption {
    QString name;
    QStringList values;
    bool repeats = false;
};

// A subcommand's usage ("FILE [--format F] [--output OUT]") taken apart: the arguments before
// its first option, and its options in order, each once.
struct Usage {
    QStringList positional;
    std::vector<UsageOption> options;
};
Usage parseUsage(const QString& usage);

// A file the program reads or writes, for the page's FILES section.
struct ManualFile {
    QString path;
    QString description;
};
// The list kept beside each program's desktop files: a path at the start of a line, what it is
// on the indented lines under it.
std::vector<ManualFile> parseManualFiles(const QString& text);

// The page in man(7) format: name, synopsis, description, every subcommand with its options, the
// options of the program, exit statuses and files. date goes in the page's header ("2026-12-17").
QString manualPage(const ProgramInfo& info, const std::vector<Subcommand>& subcommands, const QString& date,
                   const std::vector<ManualFile>& files = {});

// A bash completion script (for bash-completion's completions folder) that completes the
// subcommands, their options and the values of those that take files, folders or a set of words.
QString bashCompletion(const ProgramInfo& info, const std::vector<Subcommand>& subcommands);

// Answers the build's questions: "PROGRAM --manual-page DATE FILES OUT" writes the manual page
// (FILES: the list of files above) and "PROGRAM --bash-completion OUT" the completion script.
// nullopt for any other command line, which is then the program's own.
std::optional<int> printBuildText(int argc, char** argv, const ProgramInfo& info,
                                  const std::vector<Subcommand>& subcommands);

} // namespace platform
