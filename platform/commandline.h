// What every program's subcommands share: reading their options and arguments, and writing
// their output.
//
// Options are "--name VALUE" or "--name=VALUE"; "--flag" is a switch; "--" ends the options, so
// every argument after it is positional ("quillo info -- --odd-name.quillo").
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace platform {

// One output stream of a subcommand: standard output or standard error, or a buffer that a test
// reads. Text goes out as UTF-8, with a file name's undecodable bytes as they came (see
// platform/filenames.h). Every write is checked: a stream that failed once stays failed and
// keeps the reason, so the end of the command can report the output it lost.
class CommandStream {
public:
    explicit CommandStream(std::FILE* file) : file_(file) {}
    explicit CommandStream(QByteArray* buffer) : buffer_(buffer) {}
    CommandStream(const CommandStream&) = delete;
    CommandStream& operator=(const CommandStream&) = delete;

    CommandStream& operator<<(QStringView text);
    CommandStream& operator<<(const QString& text) { return *this << QStringView(text); }
    CommandStream& operator<<(const char* text) { return *this << QString::fromUtf8(text); }
    CommandStream& operator<<(char c) { return *this << QChar::fromLatin1(c); }
    CommandStream& operator<<(QChar c) { return *this << QStringView(&c, 1); }
    CommandStream& operator<<(qint64 n) { return *this << QString::number(n); }
    CommandStream& operator<<(int n) { return *this << QString::number(n); }
    // Bytes exactly as given (a file's contents in its own encoding).
    void write(const QByteArray& bytes);
    // Hands what is buffered to the system; false when it or any write before it failed.
    bool flush();
    bool failed() const { return error_ != 0; }
    QString errorString() const;

private:
    std::FILE* file_ = nullptr;
    QByteArray* buffer_ = nullptr;
    int error_ = 0;
};

struct CommandIO {
    CommandStream out;
    CommandStream err;
    // Standard output and standard error.
    CommandIO() : out(stdout), err(stderr) {}
    CommandIO(std::FILE* outFile, std::FILE* errFile) : out(outFile), err(errFile) {}
    // Buffers, for running a subcommand inside a test.
    CommandIO(QByteArray* outBytes, QByteArray* errBytes) : out(outBytes), err(errBytes) {}
};

// What a subcommand accepts besides positional arguments.
struct OptionSpec {
    // Options that take values, and how many each takes; oneOrMore takes the arguments that
    // follow up to the next option ("--vcf a.vcf b.vcf").
    std::map<QString, int> values = {};
    QStringList flags = {};      // options without a value
    QStringList repeatable = {}; // may be given more than once; the values are collected in order
    // Any other "--NAME VALUE" goes to ParsedArguments::passed instead of being refused: the
    // fields of "quillo calc NAME --FIELD VALUE".
    bool passThrough = false;
};
inline constexpr int oneOrMore = -1;

struct ParsedArguments {
    std::map<QString, QStringList> values; // every value given to an option, in order
    QStringList flags;
    QStringList positional;
    std::vector<std::pair<QString, QString>> passed; // the pass-through options, in order
    QString error;                                   // a sentence for the user when the arguments do not fit

    bool has(const QString& name) const { return values.count(name) || flags.contains(name); }
    // The option's value (the last one given to a repeatable option), or fallback.
    QString value(const QString& name, const QString& fallback = {}) const;
    QStringList all(const QString& name) const;
};

// Any other argument that starts with "--" is an error, as is an option given twice that is not
// repeatable, a flag given a value, or an option without its values.
ParsedArguments parseArguments(const QStringList& args, const OptionSpec& accepted);

// A program's command line: PROGRAM SUBCOMMAND [ARGS...], headless on the program's core.
// Exit codes: 0 success, 1 bad input or a failure (the reason on standard error), 2 a usage
// error.
struct Subcommand {
    QString name;
    QString usage;   // the arguments, as "ID" or "[--category NAME] [--search TEXT]"
    QString summary; // one line for --help
    // args are the arguments after the subcommand's name. It runs under a QCoreApplication (see
    // draws), writes results to io.out and messages to io.err, and answers the exit code.
    std::function<int(const QStringList& args, CommandIO& io)> run;
    // Set for a subcommand that draws (charts, PDF, images with text): it then runs under a
    // QGuiApplication on the offscreen platform, still without a display.
    bool draws = false;
};

struct ProgramInfo {
    QString name;        // "Quillo"
    QString command;     // "quillo"
    QString description; // one sentence for --help
    QString version = QStringLiteral(ZV_VERSION);
};

const Subcommand* findSubcommand(const std::vector<Subcommand>& subcommands, const QString& name);

// "PROGRAM --help": the program's usage, one line per subcommand.
QString programHelp(const ProgramInfo& info, const std::vector<Subcommand>& subcommands);

// Runs one subcommand on args (those after its name): "--help" among them prints its usage
// instead. At the end the output is flushed; output that could not be written (a full disk, a
// closed pipe) is reported on io.err and turns success into exit code 1.
int runSubcommand(const ProgramInfo& info, const Subcommand& command, const QStringList& args, CommandIO& io);

} // namespace platform
