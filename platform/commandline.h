// What every program's subcommands share: UTF-8 output, and reading "--name VALUE" options,
// "--flag" switches and positional arguments.
#pragma once

#include <QString>
#include <QStringList>
#include <map>

namespace platform {

// Writes text to stdout or stderr as UTF-8 and flushes it.
void printOut(const QString& text);
void printErr(const QString& text);

struct ParsedArguments {
    std::map<QString, QStringList> values; // every value given to an option, in order
    QStringList flags;
    QStringList positional;
    QString error; // a sentence for the user when the arguments do not fit

    bool has(const QString& name) const { return values.count(name) || flags.contains(name); }
    // The option's first value, or fallback when it was not given.
    QString value(const QString& name, const QString& fallback = {}) const;
    QStringList all(const QString& name) const;
};

// valueCounts names the options that take values and how many each takes; an option in
// repeatable may be given several times (its values are collected in order), any other only
// once. Anything else that starts with "--" is an error.
ParsedArguments parseArguments(const QStringList& args, const std::map<QString, int>& valueCounts,
                               const QStringList& flags, const QStringList& repeatable = {});

} // namespace platform
