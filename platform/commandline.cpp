/*
 * Gives subcommands checked output streams, an option parser and a help and run frame. A
 * CommandStream either appends to a test's buffer or writes to a FILE, keeping the first error and
 * skipping later writes, which flush then reports. parseArguments walks the arguments once,
 * sorting each into positional, flags, values or pass-through, and on the first misfit returns the
 * partial result with error set. runSubcommand prints usage or calls run, then flushes io.out and
 * turns a failed flush into exit code 1.
 */
#include "platform/commandline.h"

#include "platform/filenames.h"

#include <cerrno>
#include <cstring>

namespace platform {

CommandStream& CommandStream::operator<<(QStringView text) {
    // Every text, not only file names, passes through encodeFileName before it is written.
    write(encodeFileName(text.toString()));
    return *this;
}

void CommandStream::write(const QByteArray& bytes) {
    // Appending to a buffer does not fail, so error_ stays 0 for a buffered stream.
    if (buffer_) {
        buffer_->append(bytes);
        return;
    }
    // After a failure later writes are dropped, so error_ keeps the first reason.
    if (error_ || bytes.isEmpty())
        return;
    // Cleared so that a short write that sets no errno is reported as EIO rather than with a stale
    // code.
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file_) != size_t(bytes.size()))
        error_ = errno ? errno : EIO;
}

bool CommandStream::flush() {
    if (file_ && !error_) {
        errno = 0;
        if (std::fflush(file_) != 0)
            error_ = errno ? errno : EIO;
    }
    return !error_;
}

QString CommandStream::errorString() const {
    return error_ ? QString::fromLocal8Bit(std::strerror(error_)) : QString();
}

QString ParsedArguments::value(const QString& name, const QString& fallback) const {
    auto it = values.find(name);
    // An option present with an empty list also answers fallback.
    return it == values.end() || it->second.isEmpty() ? fallback : it->second.last();
}

QStringList ParsedArguments::all(const QString& name) const {
    auto it = values.find(name);
    return it == values.end() ? QStringList() : it->second;
}

ParsedArguments parseArguments(const QStringList& args, const OptionSpec& accepted) {
    ParsedArguments p;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A single dash ("-x") is positional; after "--" every argument is.
        if (optionsEnded || !a.startsWith(QLatin1String("--"))) {
            p.positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // The name ends at the first '=': "--out=a=b" gives the name "out" and the value "a=b".
        QString name = a.mid(2);
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        const bool inlineValue = eq >= 0;
        QString first;
        if (inlineValue) {
            first = name.mid(eq + 1);
            name.truncate(eq);
        }
        const QString option = QStringLiteral("--") + name;
        // Flags are matched before value options; a flag given twice is kept once, not refused.
        if (accepted.flags.contains(name)) {
            if (inlineValue) {
                p.error = QStringLiteral("The option %1 takes no value.").arg(option);
                return p;
            }
            if (!p.flags.contains(name))
                p.flags << name;
            continue;
        }
        auto it = accepted.values.find(name);
        if (it == accepted.values.end()) {
            // "--=x" has an empty name and is refused even with passThrough.
            if (!accepted.passThrough || name.isEmpty()) {
                p.error = QStringLiteral("Unknown option %1.").arg(option);
                return p;
            }
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    p.error = QStringLiteral("The option %1 needs a value.").arg(option);
                    return p;
                }
                // The next argument is taken as the value even when it starts with "--".
                first = args[++i];
            }
            p.passed.emplace_back(name, first);
            continue;
        }
        if (p.values.count(name) && !accepted.repeatable.contains(name)) {
            p.error = QStringLiteral("The option %1 is given twice.").arg(option);
            return p;
        }
        // operator[] creates the entry; before tells whether this option added anything.
        QStringList& values = p.values[name];
        const qsizetype before = values.size();
        if (inlineValue)
            values << first;
        if (it->second == oneOrMore) {
            // "--vcf=a.vcf" names one; "--vcf a.vcf b.vcf" every argument up to the next option.
            if (!inlineValue)
                while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                    values << args[++i];
            if (values.size() == before) {
                p.error = QStringLiteral("The option %1 needs a value.").arg(option);
                return p;
            }
            continue;
        }
        // Values already given inline count: an option taking 2 given as "--size=3 4" needs only 1
        // more, "4". These values may start with "--".
        const int needed = it->second - (inlineValue ? 1 : 0);
        // With 3 arguments, i = 1 and 2 needed, 1 + 2 >= 3, so one value is missing.
        if (i + needed >= args.size()) {
            p.error = QStringLiteral("The option %1 needs %2.")
                          .arg(option, it->second == 1 ? QStringLiteral("a value")
                                                       : QStringLiteral("%1 values").arg(it->second));
            return p;
        }
        for (int k = 0; k < needed; ++k)
            values << args[++i];
    }
    return p;
}

// The first subcommand with that name wins; the pointer stays valid while the vector is not
// changed.
const Subcommand* findSubcommand(const std::vector<Subcommand>& subcommands, const QString& name) {
    for (const Subcommand& c : subcommands)
        if (c.name == name)
            return &c;
    return nullptr;
}

QString programHelp(const ProgramInfo& info, const std::vector<Subcommand>& subcommands) {
    QString text =
        QStringLiteral("%1 %2 - %3\n\nUsage:\n  %4 [FILE...]              start the desktop program\n")
            .arg(info.name, info.version, info.description, info.command);
    for (const Subcommand& c : subcommands) {
        // trimmed drops the trailing space when usage is empty; leftJustified pads to 38 but does
        // not cut a longer line.
        const QString line = QStringLiteral("%1 %2 %3").arg(info.command, c.name, c.usage).trimmed();
        text += QStringLiteral("  ") + line.leftJustified(38) + QStringLiteral("  ") + c.summary +
                QLatin1Char('\n');
    }
    text += QStringLiteral("  %1 --help | --version\n").arg(info.command);
    return text;
}

int runSubcommand(const ProgramInfo& info, const Subcommand& command, const QStringList& args,
                  CommandIO& io) {
    // A "--help" after "--" is positional and goes to run; with no "--" (end = -1) the whole list
    // is searched.
    const qsizetype end = args.indexOf(QLatin1String("--"));
    int code = 0;
    if (args.mid(0, end < 0 ? args.size() : end).contains(QLatin1String("--help")))
        io.out << QStringLiteral("Usage: %1 %2 %3\n%4\n")
                      .arg(info.command, command.name, command.usage, command.summary);
    else
        code = command.run(args, io);
    // Runs after the usage text too, so a failed write of the help is also reported.
    if (!io.out.flush()) {
        io.err << info.command << ' ' << command.name
               << ": the output could not be written: " << io.out.errorString() << '\n';
        // A nonzero code from run is kept.
        if (code == 0)
            code = 1;
    }
    io.err.flush();
    return code;
}

} // namespace platform
