/*
 * Builds the command-line subcommands info, export, report and schedule on the same AssetDocument
 * the window uses. Each runner parses its own options, opens one file into a fresh Session, writes
 * results to io.out and messages to io.err, and returns an exit status. Every runner returns 2 for
 * argument mistakes (through usage), 1 when the file cannot be read, a lookup fails or nothing can
 * be written, and 0 on success. subcommands() pairs each runner with its synopsis and help text.
 */
#include "assets/commands.h"

#include "assets/core/assetdocument.h"
#include "assets/core/exports.h"
#include "assets/core/preferences.h"
#include "assets/core/reports.h"
#include "assets/core/treewalks.h"
#include "platform/cformat.h"
#include "platform/filenames.h"

#include <QFileInfo>

namespace tallymere {

namespace {

using platform::CommandIO;
using Parsed = platform::ParsedArguments;

// Argument mistakes give status 2, so a caller can tell them apart from read or write failures,
// which give 1.
int usage(CommandIO& io, const QString& message) {
    io.err << message << '\n';
    return 2;
}

// The user's preferences and one document read from them.
struct Session {
    // The store is declared before doc on purpose: members are built in declaration order, and
    // doc's constructor takes a reference to the store.
    platform::PreferencesStore store{Preferences::programName()};
    AssetDocument doc{store};
};

// A version-1 file still opens, with a notice on io.err. A read error is reported with the path in
// front and gives false, so the caller returns 1.
bool open(AssetDocument& doc, const QString& path, CommandIO& io) {
    QString error;
    if (!doc.readFromFile(path, &error)) {
        io.err << path << ": " << error << '\n';
        return false;
    }
    if (doc.wasConverted())
        io.err << path << ": a version 1 file, converted.\n";
    return true;
}

// A linear search over every leaf under the root, comparing IDs as text. With duplicate IDs the
// first one in walk order wins, and nullptr means no match.
NodePtr findAsset(const AssetDocument& doc, const QString& id) {
    for (const auto& a : everyLeafNodeUnder(*doc.rootNode()))
        if (QString::fromStdString(a->nodeID()) == id)
            return a;
    return nullptr;
}

// A recursive depth-first search. Each child is tested before its own descendants, and children
// are taken in order, so the first group with that name in outline order wins. Non-group nodes are
// still searched below.
NodePtr findGroup(const NodePtr& node, const QString& name) {
    for (const auto& c : node->children()) {
        if (c->isGroup() && textOf(*c, key::itemName) == name)
            return c;
        if (auto found = findGroup(c, name))
            return found;
    }
    return nullptr;
}

QString amount(float v) {
    return formatNumber("%.2f", v);
}

// info takes no options, only the one FILE.
int runInfo(const QStringList& args, CommandIO& io) {
    const Parsed p = platform::parseArguments(args, {});
    if (!p.error.isEmpty())
        return usage(io, p.error);
    if (p.positional.size() != 1)
        return usage(io, QStringLiteral("info takes one FILE."));
    Session session;
    AssetDocument& doc = session.doc;
    if (!open(doc, p.positional[0], io))
        return 1;
    QString text;
    // Depth first in outline order, each row indented two spaces per level.
    std::vector<std::pair<const ZVNode*, int>> stack;
    // Children are pushed in reverse so the first child is popped first, which keeps outline order
    // without recursion. For example, top children A and B give the stack [B, A]; A prints first,
    // and its children are pushed above B, so they print before B.
    const auto& top = doc.rootNode()->children();
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        stack.emplace_back(it->get(), 0);
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        text += QString(depth * 2, QLatin1Char(' ')) + OutlineDatasource::nameText(*node);
        // Only leaves (assets) get the ID, method and the two values. Group rows show just the
        // indented name.
        if (node->isLeaf())
            text += QStringLiteral("  [%1]  %2  initial %3  current %4")
                        .arg(QString::fromStdString(node->nodeID()), methodOf(*node),
                             amount(floatOf(*node, key::assetInitialValue)),
                             amount(floatOf(*node, key::assetCurrentValue)));
        text += QLatin1Char('\n');
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
            stack.emplace_back(it->get(), depth + 1);
    }
    io.out << text;
    return 0;
}

int writeText(const QString& path, const QByteArray& bytes, CommandIO& io) {
    const platform::WriteResult r = platform::writeFileAtomically(path, bytes);
    if (!r) {
        io.err << QStringLiteral("%1: %2\n").arg(path, r.error);
        return 1;
    }
    return 0;
}

int runExport(const QStringList& args, CommandIO& io) {
    // The number after each option is how many arguments it takes: --text takes two (CHOICE, then
    // OUT), and the others take one.
    const Parsed p = platform::parseArguments(args, {.values = {{QStringLiteral("sql"), 1},
                                                                {QStringLiteral("text"), 2},
                                                                {QStringLiteral("xml"), 1},
                                                                {QStringLiteral("html"), 1}},
                                                     .flags = {QStringLiteral("no-comments")}});
    if (!p.error.isEmpty())
        return usage(io, p.error);
    if (p.positional.size() != 1)
        return usage(io, QStringLiteral("export takes one FILE."));
    // p.values is keyed by option name, so a single entry means exactly one output form was
    // chosen, and that entry alone decides the export.
    if (p.values.size() != 1)
        return usage(io,
                     QStringLiteral(
                         "export needs exactly one of --sql OUT, --text CHOICE OUT, --xml OUT, --html DIR."));
    Session session;
    AssetDocument& doc = session.doc;
    if (!open(doc, p.positional[0], io))
        return 1;
    const auto& [kind, values] = *p.values.begin();
    if (kind == QLatin1String("sql")) {
        // --no-comments can only turn comments off. Comments are written only when the preference
        // allows them and the flag is absent.
        const bool comments =
            doc.preferences().includeCommentsInSQLFiles() && !p.flags.contains(QStringLiteral("no-comments"));
        return writeText(values[0], sqlScript(*doc.rootNode(), comments).toUtf8(), io);
    }
    if (kind == QLatin1String("text")) {
        // Choices are looked up by title. An unknown one is refused with every known title listed
        // in quotes.
        const auto choice = textChoiceNamed(values[0]);
        if (!choice) {
            QStringList titles;
            for (const auto& c : textChoices())
                titles << QLatin1Char('"') + c.title + QLatin1Char('"');
            io.err << QStringLiteral("Unknown text choice \"%1\"; one of %2.\n")
                          .arg(values[0], titles.join(QStringLiteral(", ")));
            return 1;
        }
        return writeText(values[1],
                         delimitedText(*doc.rootNode(), choice->lineEnd, choice->delimiter).toUtf8(), io);
    }
    if (kind == QLatin1String("xml")) {
        // An empty result from xmlPropertyList is treated as an inventory with no assets.
        const auto xml = xmlPropertyList(*doc.rootNode());
        if (!xml) {
            io.err << QStringLiteral("The inventory has no assets; nothing was written.\n");
            return 1;
        }
        return writeText(values[0], QByteArray::fromStdString(*xml), io);
    }
    // Only --html is left here. An inventory with no leaves is refused before the folder is
    // checked.
    if (doc.totals().all().totalLeafNodes() == 0) {
        io.err << QStringLiteral("The inventory has no assets; nothing was written.\n");
        return 1;
    }
    // DIR must already exist as a folder; it is not created here.
    if (!platform::fileStatus(values[0]).isFolder) {
        io.err << QStringLiteral("%1: not a folder.\n").arg(values[0]);
        return 1;
    }
    const platform::WriteResult r =
        exportHTMLFiles(*doc.rootNode(), doc.defaultBlankImage(), doc.preferences().fieldDateFormat(),
                        QFileInfo(values[0]).absoluteFilePath());
    if (!r) {
        io.err << r.error << '\n';
        return 1;
    }
    return 0;
}

int runReport(const QStringList& args, CommandIO& io) {
    const Parsed p = platform::parseArguments(
        args,
        {.values = {{QStringLiteral("group"), 1}, {QStringLiteral("asset"), 1}, {QStringLiteral("pdf"), 1}},
         .flags = {QStringLiteral("text")}});
    if (!p.error.isEmpty())
        return usage(io, p.error);
    if (p.positional.size() != 1)
        return usage(io, QStringLiteral("report takes one FILE."));
    if (p.values.count(QStringLiteral("group")) && p.values.count(QStringLiteral("asset")))
        return usage(io, QStringLiteral("Give --group or --asset, not both."));
    const bool pdf = p.values.count(QStringLiteral("pdf")) > 0;
    // Equality catches both mistakes: --pdf together with --text, and neither of them.
    if (pdf == p.flags.contains(QStringLiteral("text")))
        return usage(io, QStringLiteral("report needs exactly one of --pdf OUT and --text."));
    Session session;
    AssetDocument& doc = session.doc;
    if (!open(doc, p.positional[0], io))
        return 1;
    // The summary report is the default, and node stays null for it. --group or --asset switch to
    // the matching report and fill node.
    QString choice = QString::fromLatin1(summaryChoice);
    NodePtr node;
    if (auto it = p.values.find(QStringLiteral("group")); it != p.values.end()) {
        choice = QString::fromLatin1(groupChoice);
        node = findGroup(doc.rootNode(), it->second[0]);
        if (!node) {
            io.err << QStringLiteral("No group named \"%1\".\n").arg(it->second[0]);
            return 1;
        }
    } else if (auto it = p.values.find(QStringLiteral("asset")); it != p.values.end()) {
        choice = QString::fromLatin1(assetChoice);
        node = findAsset(doc, it->second[0]);
        if (!node) {
            io.err << QStringLiteral("No asset with the ID %1.\n").arg(it->second[0]);
            return 1;
        }
    }
    ReportBuilder builder(doc.preferences().fieldDateFormat());
    generateReport(builder, choice, doc.totals(), node, doc.dsds());
    if (!pdf) {
        io.out << builder.plainText();
        return 0;
    }
    // at() cannot fail here, because pdf is true only when the "pdf" key is present.
    const QString path = p.values.at(QStringLiteral("pdf"))[0];
    const platform::WriteResult r = saveReportPdf(builder.document(), path);
    if (!r) {
        io.err << QStringLiteral("%1: %2\n").arg(path, r.error);
        return 1;
    }
    return 0;
}

int runSchedule(const QStringList& args, CommandIO& io) {
    const Parsed p = platform::parseArguments(args, {.values = {{QStringLiteral("asset"), 1}}});
    if (!p.error.isEmpty())
        return usage(io, p.error);
    // --asset is required here, unlike in report.
    if (p.positional.size() != 1 || !p.values.count(QStringLiteral("asset")))
        return usage(io, QStringLiteral("schedule takes one FILE and --asset ID."));
    Session session;
    AssetDocument& doc = session.doc;
    if (!open(doc, p.positional[0], io))
        return 1;
    const QString id = p.values.at(QStringLiteral("asset"))[0];
    NodePtr a = findAsset(doc, id);
    if (!a) {
        io.err << QStringLiteral("No asset with the ID %1.\n").arg(id);
        return 1;
    }
    // The schedule data source is pointed at the asset before its tableInfo rows are read below.
    doc.dsds().setCurrentNode(a);
    QString text =
        QStringLiteral("%1  [%2]  %3\n")
            .arg(OutlineDatasource::nameText(*a), QString::fromStdString(a->nodeID()), methodOf(*a));
    // The header widths match the row format below (6, 14, 10, 14). The row values are widened to
    // double because they pass through a variadic format.
    text += platform::format("%-6s %14s %10s %14s\n", "Year", "Depreciation", "Percent", "Value");
    for (const ScheduleRow& r : doc.dsds().tableInfo())
        text += platform::format("%-6d %14.2f %10.2f %14.2f\n", r.year, static_cast<double>(r.depreciation),
                                 static_cast<double>(r.depPercent), static_cast<double>(r.value));
    io.out << text;
    return 0;
}

} // namespace

std::vector<platform::Subcommand> subcommands() {
    return {
        {QStringLiteral("info"), QStringLiteral("FILE"),
         QStringLiteral(
             "Print the tree of groups and assets, with each asset's ID, method, initial and current value."),
         runInfo},
        {QStringLiteral("export"),
         QStringLiteral("FILE --sql OUT | --text CHOICE OUT | --xml OUT | --html DIR [--no-comments]"),
         QStringLiteral(
             "Export every asset as an SQL script, CSV/TSV text (CHOICE: \"CSV (Mac)\", \"CSV (Dos)\", "
             "\"CSV (Unix)\", \"TSV (Mac)\", \"TSV (Dos)\", \"TSV (Unix)\"), an XML property list or HTML "
             "pages."),
         runExport},
        {QStringLiteral("report"), QStringLiteral("FILE [--group NAME | --asset ID] --pdf OUT | --text"),
         QStringLiteral("Write the summary, group or asset report as PDF or plain text."), runReport, true},
        {QStringLiteral("schedule"), QStringLiteral("FILE --asset ID"),
         QStringLiteral("Print an asset's depreciation schedule: year, depreciation, percent, value."),
         runSchedule},
    };
}

} // namespace tallymere
