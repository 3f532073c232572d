/*
 * Generates build-time text from a program's subcommand table: a man(7) page and a bash completion
 * script. parseUsage turns each subcommand's usage string into its options, with their value words
 * and repeat marks, plus the positional words before the first option; both generators rely on it.
 * manualPage escapes every inserted string through roff and styles usage words bold or italic.
 * bashCompletion maps value words to completion kinds through valueKind. printBuildText recognises
 * "--manual-page DATE LIST OUT" and "--bash-completion OUT", writes the result through QSaveFile,
 * and returns nullopt for any other arguments.
 */
#include "platform/qt/manual.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// A word of a usage line that stands for a value the user chooses ("FILE", "YYYY-MM-DD").
bool isPlaceholder(QStringView word) {
    // The pattern is static, so it compiles once. It matches an uppercase letter followed by
    // uppercase letters, digits, '_' or '-', so "FILE" and "YYYY-MM-DD" match while "file" and
    // "Value" do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9_-]*$"));
    return pattern.match(word).hasMatch();
}

// "--principal" names an option; "--FIELD" stands for any option a subcommand passes on.
bool isOptionName(QStringView word) {
    // "--" alone is not an option name. "--principal" qualifies; "--FIELD" does not, because its
    // tail is a placeholder.
    return word.startsWith(QLatin1String("--")) && word.size() > 2 && !isPlaceholder(word.mid(2));
}

// What the completion offers for a value: files, folders, one of a set of words, or nothing.
QString valueKind(const QString& value) {
    // A word containing '|' is a choice list and is returned unchanged, e.g. "yes|no", which the
    // script splits on '|'. Only DIR, FILE, OUT and PATH map to path kinds; any other word gives
    // "-", a value typed by hand.
    if (value.contains(QLatin1Char('|')))
        return value;
    if (value == QLatin1String("DIR"))
        return QStringLiteral("@dir");
    if (value == QLatin1String("FILE") || value == QLatin1String("OUT") || value == QLatin1String("PATH"))
        return QStringLiteral("@file");
    return QStringLiteral("-");
}

// Text for man(7): a backslash, a minus sign and a control character at the start of a line
// would otherwise be read as requests.
QString roff(QString text) {
    // Backslashes are escaped first, so the backslashes added for minus signs are not escaped a
    // second time. "\e" prints a backslash and "\-" a minus sign.
    text.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    text.replace(QLatin1Char('-'), QLatin1String("\\-"));
    // "\&" is a zero-width escape that stops a leading '.' or '\'' from being read as a request.
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QLatin1String("\\&"));
    return text;
}

QString bold(const QString& text) {
    return QStringLiteral("\\fB") + roff(text) + QStringLiteral("\\fR");
}
QString italic(const QString& text) {
    return QStringLiteral("\\fI") + roff(text) + QStringLiteral("\\fR");
}

// One word of a usage line: options and literal words bold, placeholders italic, brackets and
// bars as they are.
QString roffUsageWord(QString word) {
    QString before;
    QString after;
    // Brackets are peeled from both ends and kept verbatim. For example, "[--rate" gives before
    // "[" and word "--rate", and "PCT]" gives word "PCT" and after "]".
    while (word.startsWith(QLatin1Char('[')) || word.startsWith(QLatin1Char('('))) {
        before += word.front();
        word.remove(0, 1);
    }
    while (word.endsWith(QLatin1Char(']')) || word.endsWith(QLatin1Char(')'))) {
        after.prepend(word.back());
        word.chop(1);
    }
    QString core;
    if (word.isEmpty() || word == QLatin1String("|") || word == QLatin1String("...")) {
        core = word;
    } else if (word.startsWith(QLatin1String("--")) && isPlaceholder(QStringView(word).mid(2))) {
        core = bold(QStringLiteral("--")) + italic(word.mid(2));
    } else {
        QStringList parts;
        // Choice lists are split on '|' and each part is styled on its own. For example,
        // "csv|FILE" gives bold csv, a plain bar and italic FILE.
        for (const QString& part : word.split(QLatin1Char('|')))
            parts << (isPlaceholder(part) ? italic(part) : bold(part));
        core = parts.join(QLatin1Char('|'));
    }
    return before + core + after;
}

QString roffUsage(const QString& usage) {
    QStringList words;
    // Empty parts from doubled spaces are dropped, and the words are rejoined with single spaces.
    for (const QString& w : usage.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words << roffUsageWord(w);
    return words.join(QLatin1Char(' '));
}

// A summary from the table as a sentence: capital first letter, full stop at the end.
QString sentence(QString text) {
    text = text.trimmed();
    if (text.isEmpty())
        return text;
    // Only the first character is capitalised; the text is known to be non-empty here.
    text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

QString shellQuoted(QString text) {
    // Each single quote closes the quoting, adds an escaped quote and reopens, so it's becomes
    // 'it'\''s'.
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

Usage parseUsage(const QString& usage) {
    Usage result;
    // Words, with the depth of brackets each stands in: an option's values end with its bracket.
    struct Word {
        QString text;
        int depth;
    };
    std::vector<Word> words;
    QString current;
    int depth = 0;
    // flush runs before every depth change, so each word records the depth it was written at.
    const auto flush = [&] {
        if (!current.isEmpty())
            words.push_back({current, depth});
        current.clear();
    };
    for (const QChar c : usage) {
        if (c == QLatin1Char('[')) {
            flush();
            ++depth;
        } else if (c == QLatin1Char(']')) {
            flush();
            // The ']' is kept as its own word at the inner depth, before depth drops, so it can
            // close an option named at that depth. For example, in "[--rate PCT]", "--rate", "PCT"
            // and "]" all have depth 1.
            words.push_back({QStringLiteral("]"), depth});
            --depth;
        } else if (c.isSpace()) {
            flush();
        } else {
            current += c;
        }
    }
    flush();

    UsageOption* open = nullptr; // the option whose values are being read
    // A ']' at openDepth or shallower ends the open option's values.
    int openDepth = 0;
    bool fresh = false; // its first mention: an option named twice keeps the values it had
    // Once any "--" word has been seen, bare words are no longer positional.
    bool sawOption = false;
    for (const Word& w : words) {
        if (w.text == QLatin1String("]")) {
            // A deeper ']' leaves the option open. For example, "[--x A [B]]" gives --x the values
            // A and B, and the final ']' at depth 1 closes it.
            if (open && w.depth <= openDepth)
                open = nullptr;
            continue;
        }
        // A '|' word separates alternatives, so the words after it belong to no option.
        if (w.text == QLatin1String("|")) {
            open = nullptr;
            continue;
        }
        if (w.text.startsWith(QLatin1String("--"))) {
            sawOption = true;
            open = nullptr;
            // A "--FIELD" word closes any open option and adds no entry.
            if (!isOptionName(w.text))
                continue; // "--FIELD VALUE": the subcommand takes any option there
            auto it = std::find_if(result.options.begin(), result.options.end(),
                                   [&](const UsageOption& o) { return o.name == w.text; });
            // A repeated option reuses its entry. fresh is then false, so the second mention adds
            // no values and cannot set repeats.
            fresh = it == result.options.end();
            if (fresh) {
                result.options.push_back({w.text, {}});
                it = result.options.end() - 1;
            }
            // open is reset to null before any later push_back, so it never points into storage
            // the vector has moved.
            open = &*it;
            openDepth = w.depth;
            continue;
        }
        if (open) {
            // "..." marks the option as repeating only on its first mention; outside an option it
            // is dropped.
            if (w.text == QLatin1String("..."))
                open->repeats = open->repeats || fresh;
            else if (fresh)
                open->values << w.text;
        } else if (!sawOption && w.text != QLatin1String("...")) {
            // For example, "FILE [--out OUT]" gives positional FILE and option --out with value
            // OUT.
            result.positional << w.text;
        }
    }
    return result;
}

std::vector<ManualFile> parseManualFiles(const QString& text) {
    std::vector<ManualFile> files;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        // An unindented line starts an entry with the trimmed path. Indented lines after it are
        // joined with single spaces into its description. Indented lines before any path are
        // dropped.
        if (!line.front().isSpace()) {
            files.push_back({line.trimmed(), {}});
        } else if (!files.empty()) {
            QString& about = files.back().description;
            about += (about.isEmpty() ? QString() : QStringLiteral(" ")) + line.trimmed();
        }
    }
    return files;
}

QString manualPage(const ProgramInfo& info, const std::vector<Subcommand>& subcommands, const QString& date,
                   const std::vector<ManualFile>& files) {
    const QString cmd = info.command;
    QString description = info.description.trimmed();
    // The description is made to follow "cmd \-": the final full stop is removed and the first
    // letter lowercased, e.g. "Plans trips." becomes "plans trips".
    if (description.endsWith(QLatin1Char('.')))
        description.chop(1);
    if (!description.isEmpty())
        description[0] = description[0].toLower();

    QString page;
    // The .TH arguments are the upper-cased command, section 1, the caller's date, the name with
    // its version as the source, and the manual title.
    page += QStringLiteral(".TH %1 1 \"%2\" \"%3 %4\" \"User Commands\"\n")
                .arg(cmd.toUpper(), date, info.name, info.version);
    page += QStringLiteral(".SH NAME\n%1 \\- %2\n").arg(roff(cmd), roff(description));

    page += QStringLiteral(".SH SYNOPSIS\n");
    page += QStringLiteral(".B %1\n.RI [ FILE ...]\n.br\n").arg(roff(cmd));
    page += QStringLiteral(".B %1\n.I SUBCOMMAND\n.RI [ ARGUMENTS ...]\n.br\n").arg(roff(cmd));
    page += QStringLiteral(".B %1\n.BR \\-\\-help \" | \" \\-\\-version\n").arg(roff(cmd));

    page += QStringLiteral(".SH DESCRIPTION\n");
    // DESCRIPTION uses the original description made into a sentence, unlike NAME.
    page += QStringLiteral(".B %1\n\\(em %2\n.PP\n").arg(roff(info.name), roff(sentence(info.description)));
    page += QStringLiteral(
                "Without arguments, or with the files to open, \\fB%1\\fR starts the desktop program.\n"
                "With a subcommand it runs without a display, on the same code as the windows:\n"
                "results go to standard output and messages to standard error.\n")
                .arg(roff(cmd));
    page += QStringLiteral(".PP\nOptions take their value as \\fB\\-\\-name\\fR \\fIVALUE\\fR or "
                           "\\fB\\-\\-name=\\fR\\fIVALUE\\fR;\n"
                           "\\fB\\-\\-\\fR ends the options, so every argument after it is an argument.\n");

    page += QStringLiteral(".SH COMMANDS\n");
    for (const Subcommand& c : subcommands) {
        // Each subcommand is a tagged paragraph: its styled command line as the tag and its
        // summary as the body.
        page += QStringLiteral(".TP\n\\fB%1 %2\\fR %3\n%4\n")
                    .arg(roff(cmd), roff(c.name), roffUsage(c.usage), roff(sentence(c.summary)));
        // The usage is parsed again for the options list; a subcommand without options gets no
        // Options block.
        const Usage usage = parseUsage(c.usage);
        if (usage.options.empty())
            continue;
        page += QStringLiteral(".RS\n.PP\nOptions:\n.RS\n");
        for (const UsageOption& o : usage.options) {
            QStringList values;
            for (const QString& v : o.values)
                values << roffUsageWord(v);
            if (o.repeats)
                values << QStringLiteral("...");
            // Each option gets its own line. For example, --rate with value PCT gives a bold
            // "\-\-rate" and an italic PCT.
            page += QStringLiteral("%1%2\n.br\n")
                        .arg(bold(o.name),
                             values.isEmpty() ? QString() : QLatin1Char(' ') + values.join(QLatin1Char(' ')));
        }
        page += QStringLiteral(".RE\n.RE\n");
    }

    page += QStringLiteral(".SH OPTIONS\n");
    page += QStringLiteral(".TP\n.BR \\-\\-help \", \" \\-h \", \" help\n"
                           "Print the subcommands with their arguments, and exit.\n"
                           "After a subcommand, \\fB\\-\\-help\\fR prints the usage of that subcommand.\n");
    page += QStringLiteral(".TP\n.B \\-\\-version\nPrint the name and version, and exit.\n");

    page += QStringLiteral(".SH EXIT STATUS\n");
    page += QStringLiteral(".TP\n.B 0\nSuccess.\n");
    page += QStringLiteral(".TP\n.B 1\nBad input, or a failure such as a file that could not be written; "
                           "the reason is on standard error.\n");
    page += QStringLiteral(".TP\n.B 2\nA usage error: an unknown option, or arguments that do not fit "
                           "the subcommand.\n");

    // The FILES section is written only when the list has entries.
    if (!files.empty()) {
        page += QStringLiteral(".SH FILES\n");
        for (const ManualFile& f : files)
            page += QStringLiteral(".TP\n.I %1\n%2\n").arg(roff(f.path), roff(f.description));
    }
    return page;
}

QString bashCompletion(const ProgramInfo& info, const std::vector<Subcommand>& subcommands) {
    const QString cmd = info.command;
    QString function = QStringLiteral("_") + cmd;
    // Dashes in the command become underscores in the function name, e.g. my-tool gives _my_tool.
    function.replace(QLatin1Char('-'), QLatin1Char('_'));
    QStringList names;
    for (const Subcommand& c : subcommands)
        names << c.name;

    QString s;
    s += QStringLiteral("# bash completion for %1: its subcommands and their options, as \"%1 --help\" "
                        "lists them\n\n")
             .arg(cmd);
    s += function + QStringLiteral("()\n{\n");
    // For the first word: a word starting with '-' completes to --help or --version. Anything else
    // completes to the subcommand names and to file names, because plain files start the desktop
    // program.
    s += QStringLiteral("    local cur prev words cword split\n"
                        "    _init_completion -s || return\n\n"
                        "    if ((cword == 1)); then\n"
                        "        if [[ $cur == -* ]]; then\n"
                        "            COMPREPLY=($(compgen -W '--help --version' -- \"$cur\"))\n"
                        "        else\n"
                        "            COMPREPLY=($(compgen -W %1 -- \"$cur\"))\n"
                        "            _filedir\n"
                        "        fi\n"
                        "        return\n"
                        "    fi\n\n")
             .arg(shellQuoted(names.join(QLatin1Char(' '))));
    s += QStringLiteral(
        "    # Each option with the kinds of its values in order, separated by commas: @file, @dir,\n"
        "    # words separated by |, or - for a value typed by hand; ... after the last kind when it\n"
        "    # repeats. A switch has none.\n"
        "    local -A options=()\n"
        "    local positional=\n"
        "    case ${words[1]} in\n");
    // Each subcommand becomes a case arm. For example, "FILE [--out OUT] [--mode a|b]" gives
    // options=([--out]='@file' [--mode]='a|b') and positional='@file'.
    for (const Subcommand& c : subcommands) {
        const Usage usage = parseUsage(c.usage);
        QStringList entries;
        for (const UsageOption& o : usage.options) {
            QStringList kinds;
            for (const QString& v : o.values)
                kinds << valueKind(v);
            QString accepted = kinds.join(QLatin1Char(','));
            // A switch with no values gets an empty entry and never "...".
            if (o.repeats && !accepted.isEmpty())
                accepted += QStringLiteral("...");
            entries << QStringLiteral("[%1]=%2").arg(o.name, shellQuoted(accepted));
        }
        QString positional = QStringLiteral("-");
        // positional ends as the last path kind among the positional words, or "-" if there is
        // none. With no positionals it is cleared, and the arm sets nothing.
        for (const QString& p : usage.positional) {
            const QString kind = valueKind(p);
            if (kind.startsWith(QLatin1Char('@')))
                positional = kind;
        }
        if (usage.positional.isEmpty())
            positional.clear();
        s += QStringLiteral("        %1)\n").arg(c.name);
        if (!entries.isEmpty())
            s += QStringLiteral("            options=(%1)\n").arg(entries.join(QLatin1Char(' ')));
        if (!positional.isEmpty())
            s += QStringLiteral("            positional=%1\n").arg(shellQuoted(positional));
        s += QStringLiteral("            ;;\n");
    }
    s += QStringLiteral("        *)\n"
                        "            return\n"
                        "            ;;\n"
                        "    esac\n"
                        "    options[--help]=\n\n");
    // When "--opt=value" was split, the value takes the option's first kind. Otherwise the script
    // walks back to the last word starting with "--"; the distance n picks the n-th kind, or the
    // last kind when it repeats. For example, the word right after --out gets @file.
    s += QStringLiteral(
        "    # The word is a value of the nearest option before it, while that option takes values;\n"
        "    # otherwise an option or an argument of the subcommand.\n"
        "    local kind=$positional value=0 i n\n"
        "    local -a kinds\n"
        "    if [[ $split == true ]]; then\n"
        "        IFS=, read -ra kinds <<<\"${options[$prev]--}\"\n"
        "        kind=${kinds[0]-} value=1\n"
        "    else\n"
        "        for ((i = cword - 1; i > 1; i--)); do\n"
        "            [[ ${words[i]} == --* ]] || continue\n"
        "            IFS=, read -ra kinds <<<\"${options[${words[i]}]--}\"\n"
        "            n=$((cword - i))\n"
        "            if ((n <= ${#kinds[@]})); then\n"
        "                kind=${kinds[n - 1]} value=1\n"
        "            elif ((${#kinds[@]} > 0)) && [[ ${kinds[-1]} == *... ]]; then\n"
        "                kind=${kinds[-1]} value=1\n"
        "            fi\n"
        "            break\n"
        "        done\n"
        "    fi\n"
        "    kind=${kind%...}\n\n"
        "    if ((!value)) && [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"${!options[*]}\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    case $kind in\n"
        "        @file) _filedir ;;\n"
        "        @dir) _filedir -d ;;\n"
        "        *'|'*) COMPREPLY=($(compgen -W \"${kind//|/ }\" -- \"$cur\")) ;;\n"
        "    esac\n"
        "} &&\n");
    // The function definition and complete are joined by &&, so complete runs only when the
    // definition succeeded.
    s += QStringLiteral("    complete -F %1 %2\n").arg(function, cmd);
    return s;
}

std::optional<int> printBuildText(int argc, char** argv, const ProgramInfo& info,
                                  const std::vector<Subcommand>& subcommands) {
    // Anything unrecognised, including a wrong argument count, returns nullopt. For example, "prog
    // --manual-page DATE LIST OUT" must have argc 5.
    if (argc < 2)
        return std::nullopt;
    const QByteArray first(argv[1]);
    QString text;
    QString output;
    if (first == "--manual-page" && argc == 5) {
        // argv[3] names the file list for parseManualFiles; if it cannot be opened, 1 is returned
        // before anything is written.
        QFile list(QString::fromLocal8Bit(argv[3]));
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[3], qPrintable(list.errorString()));
            return 1;
        }
        text = manualPage(info, subcommands, QString::fromLocal8Bit(argv[2]),
                          parseManualFiles(QString::fromUtf8(list.readAll())));
        output = QString::fromLocal8Bit(argv[4]);
    } else if (first == "--bash-completion" && argc == 3) {
        text = bashCompletion(info, subcommands);
        output = QString::fromLocal8Bit(argv[2]);
    } else {
        return std::nullopt;
    }
    // QSaveFile replaces output only on commit, so a failed write leaves any existing file
    // unchanged; any failing step returns 1.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], qPrintable(output), qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}

} // namespace platform
