#include "assets/core/exports.h"

#include "assets/core/assetdocument.h"
#include "assets/core/pictures.h"
#include "assets/core/treewalks.h"
#include "platform/cformat.h"
#include "platform/filenames.h"
#include "platform/paths.h"
#include "platform/plist/propertylist.h"
#include "platform/services.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <cmath>
#include <set>

namespace tallymere {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

void report(const Progress& progress, double percent) {
    if (progress)
        progress(percent);
}

QString idOf(const ZVNode& n) {
    return qs(n.nodeID());
}

QString yn(bool b) {
    return b ? QStringLiteral("Y") : QStringLiteral("N");
}

QString yesNo(bool b) {
    return b ? QStringLiteral("Yes") : QStringLiteral("No");
}

// A number of an entry in its plain text; the entry's neutral 0 when absent.
QString numberText(const ZVNode& n, const std::string& key) {
    const Value& v = entryOf(n, key);
    return plainNumber(v.isNumber() ? v : floatValue(0));
}

// The value of a user-defined field in the text exports.
QString fieldText(const AssetField& f) {
    const Value& v = f.value();
    const QString& code = f.fieldMathCode();
    if (v.isNull())
        return {};
    if (code == QLatin1String("STRING"))
        return qs(v.toString());
    if (code == QLatin1String("CALDATE"))
        return toCalendarDate(v).toString(QStringLiteral("%Y%m%d"));
    if (code == QLatin1String("BOOL"))
        return yn(v.toBool());
    return plainNumber(v);
}

// A file name made from an identifier: anything but letters, digits, '-' and '_' becomes '_',
// so an identifier read from a file can never leave the export folder.
QString safeFileStem(const QString& id) {
    QString out;
    for (QChar c : id)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_')
                   ? c
                   : QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("_") : out;
}

} // namespace

QString compactDate(const ZVNode& node, const std::string& key) {
    auto d = dateOf(node, key);
    return d ? d->toString(QStringLiteral("%Y%m%d")) : QString();
}

// --- SQL -------------------------------------------------------------------------------------

QString sqlStringLiteral(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    // A NUL would end the statement early for many SQL readers.
    t.remove(QChar(0));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString sqlIdentifier(const QString& name) {
    QString t = name;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    t.remove(QChar(0));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

namespace {

QString sqlNumber(const Value& v) {
    if (!v.isNumber())
        return QStringLiteral("NULL");
    if (v.type() == Value::Type::Real && !std::isfinite(v.toReal()))
        return QStringLiteral("NULL");
    return plainNumber(v);
}

QString sqlFieldValue(const AssetField& f) {
    const Value& v = f.value();
    const QString& code = f.fieldMathCode();
    if (v.isNull())
        return QStringLiteral("NULL");
    if (code == QLatin1String("STRING"))
        return sqlStringLiteral(qs(v.toString()));
    if (code == QLatin1String("CALDATE"))
        return sqlStringLiteral(toCalendarDate(v).toString(QStringLiteral("%Y%m%d")));
    if (code == QLatin1String("BOOL"))
        return sqlStringLiteral(yn(v.toBool()));
    return sqlNumber(v);
}

QString sqlDate(const ZVNode& n, const std::string& key) {
    const QString d = compactDate(n, key);
    return d.isEmpty() ? QStringLiteral("NULL") : sqlStringLiteral(d);
}

// The comment line must stay one line whatever the name holds.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar(0x2028), QLatin1Char(' '));
    text.replace(QChar(0x2029), QLatin1Char(' '));
    text.remove(QChar(0));
    return text;
}

} // namespace

QString sqlScript(const ZVNode& root, bool includeComments, const Progress& progress) {
    static const QStringList fixed = {QStringLiteral("assetID"),
                                      QStringLiteral("assetName"),
                                      QStringLiteral("assetInitialValue"),
                                      QStringLiteral("assetCurrentValue"),
                                      QStringLiteral("assetCommencementDate"),
                                      QStringLiteral("assetDepreciationLife"),
                                      QStringLiteral("assetDepreciationMethod"),
                                      QStringLiteral("assetDepreciationConvention"),
                                      QStringLiteral("assetDepreciationRate"),
                                      QStringLiteral("assetSalvageValue"),
                                      QStringLiteral("assetDisposalDate"),
                                      QStringLiteral("assetDisposed")};
    // Column names of the user-defined fields; SQL compares names without regard to case.
    std::set<QString> used;
    for (const QString& f : fixed)
        used.insert(f.toLower());
    std::map<std::pair<QString, QString>, QString> columns;
    QString out;
    out += QStringLiteral("CREATE TABLE assets (\n");
    out += QStringLiteral(
        "\tassetID integer PRIMARY KEY,\n\tassetName text,\n\tassetInitialValue numeric(9,2),\n"
        "\tassetCurrentValue numeric(9,2),\n\tassetCommencementDate date,\n"
        "\tassetDepreciationLife integer,\n\tassetDepreciationMethod text,\n"
        "\tassetDepreciationConvention text,\n\tassetDepreciationRate numeric(9,2),\n"
        "\tassetSalvageValue numeric(9,2),\n");
    for (const FieldPair& p : listOfAllUniqueFieldNamesAndMathCodesUnderNode(root)) {
        QString name = p.fieldName;
        if (used.count(name.toLower()))
            name = p.fieldName + QLatin1Char('_') + p.fieldMathCode;
        for (int n = 2; used.count(name.toLower()); ++n)
            name = p.fieldName + QLatin1Char('_') + p.fieldMathCode + QLatin1Char('_') + QString::number(n);
        used.insert(name.toLower());
        columns[{p.fieldName, p.fieldMathCode}] = name;
        out += QLatin1Char('\t') + sqlIdentifier(name) + QLatin1Char(' ') + sqlType(p.fieldMathCode) +
               QStringLiteral(",\n");
    }
    out += QStringLiteral("\tassetDisposalDate date,\n\tassetDisposed boolean\n);\n\n");

    const Nodes assets = everyLeafNodeUnder(root);
    std::set<QString> ids;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const ZVNode& a = *assets[i];
        const QString id = idOf(a);
        const QString name = textOf(a, key::itemName);
        if (includeComments)
            out += QStringLiteral("-- %1 : %2 : %3\n").arg(i).arg(oneLine(id), oneLine(name));
        // The key column takes only a plain number, once; anything else gets a fresh row number.
        bool plain = !id.isEmpty() && id.size() <= 18;
        for (QChar c : id)
            plain = plain && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const QString idValue = plain && ids.insert(id).second ? id : QStringLiteral("NULL");

        out += QStringLiteral("INSERT INTO assets\n");
        out += QStringLiteral("\t( assetID, assetName, assetInitialValue, assetCurrentValue\n");
        out += QStringLiteral("\t, assetCommencementDate, assetDepreciationLife, assetDepreciationMethod\n");
        out += QStringLiteral("\t, assetDepreciationConvention, assetDepreciationRate, assetSalvageValue\n");
        out += QStringLiteral("\t, assetDisposalDate, assetDisposed\n");
        QStringList values = {
            idValue,
            sqlStringLiteral(name),
            sqlNumber(entryOf(a, key::assetInitialValue).isNull() ? floatValue(0)
                                                                  : entryOf(a, key::assetInitialValue)),
            sqlNumber(entryOf(a, key::assetCurrentValue).isNull() ? floatValue(0)
                                                                  : entryOf(a, key::assetCurrentValue)),
            sqlDate(a, key::assetCommencementDate),
            sqlNumber(floatValue(floatOf(a, key::assetDepreciationLife))),
            sqlStringLiteral(methodOf(a)),
            sqlStringLiteral(conventionOf(a)),
            sqlNumber(floatValue(floatOf(a, key::assetDepreciationRate))),
            sqlNumber(floatValue(floatOf(a, key::assetSalvageValue))),
            sqlDate(a, key::assetDisposalDate),
            sqlStringLiteral(yn(boolOf(a, key::assetDisposed)))};
        // A column can be named once per statement: a second field of the same name and code on
        // one asset is left out.
        std::set<std::pair<QString, QString>> written;
        for (const auto& f : fieldsOf(a)) {
            const std::pair<QString, QString> k{f->fieldName(), f->fieldMathCode()};
            if (!written.insert(k).second)
                continue;
            auto it = columns.find(k);
            if (it == columns.end())
                continue;
            out += QStringLiteral("\t, ") + sqlIdentifier(it->second) + QLatin1Char('\n');
            values << sqlFieldValue(*f);
        }
        out += QStringLiteral(") VALUES (\n");
        for (int v = 0; v < values.size(); ++v)
            out += (v == 0 ? QStringLiteral("\t") : QStringLiteral("\t,")) + values[v] + QLatin1Char('\n');
        out += QStringLiteral(");\n");
        report(progress, static_cast<double>(i + 1) / static_cast<double>(assets.size()) * 100.0);
    }
    report(progress, 0);
    return out;
}

// --- Delimited text --------------------------------------------------------------------------

const std::vector<TextChoice>& textChoices() {
    static const std::vector<TextChoice> choices = {
        {QStringLiteral("CSV (Mac)"), QStringLiteral(","), QStringLiteral("\r")},
        {QStringLiteral("CSV (Dos)"), QStringLiteral(","), QStringLiteral("\r\n")},
        {QStringLiteral("CSV (Unix)"), QStringLiteral(","), QStringLiteral("\n")},
        {QStringLiteral("TSV (Mac)"), QStringLiteral("\t"), QStringLiteral("\r")},
        {QStringLiteral("TSV (Dos)"), QStringLiteral("\t"), QStringLiteral("\r\n")},
        {QStringLiteral("TSV (Unix)"), QStringLiteral("\t"), QStringLiteral("\n")},
    };
    return choices;
}

std::optional<TextChoice> textChoiceNamed(const QString& title) {
    for (const auto& c : textChoices())
        if (c.title == title)
            return c;
    return std::nullopt;
}

QString delimitedText(const ZVNode& root, const QString& lineEnd, const QString& delimiter,
                      const Progress& progress) {
    QString out;
    const Nodes assets = everyLeafNodeUnder(root);
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const ZVNode& a = *assets[i];
        QStringList values = {idOf(a),
                              textOf(a, key::itemName),
                              numberText(a, key::assetInitialValue),
                              numberText(a, key::assetCurrentValue),
                              compactDate(a, key::assetCommencementDate),
                              numberText(a, key::assetDepreciationLife),
                              methodOf(a),
                              conventionOf(a),
                              numberText(a, key::assetDepreciationRate),
                              compactDate(a, key::assetDisposalDate),
                              yn(boolOf(a, key::assetDisposed)),
                              numberText(a, key::assetSalvageValue)};
        for (const auto& f : fieldsOf(a))
            values << fieldText(*f);
        out += values.join(delimiter) + lineEnd;
        report(progress, static_cast<double>(i + 1) / static_cast<double>(assets.size()) * 100.0);
    }
    report(progress, 0);
    return out;
}

// --- XML property list -----------------------------------------------------------------------

Value makeDictFromNode(const ZVNode& a) {
    Value::Dictionary d;
    auto put = [&d](const QString& k, Value v) {
        const std::string key = k.toStdString();
        for (auto& entry : d)
            if (entry.first == key) {
                entry.second = std::move(v);
                return;
            }
        d.emplace_back(key, std::move(v));
    };
    auto number = [&](const char* k, const std::string& entry) {
        const Value& v = entryOf(a, entry);
        if (v.isNumber())
            put(QString::fromLatin1(k), v.type() == Value::Type::Bool ? Value(v.toBool() ? 1 : 0) : v);
    };
    auto text = [&](const char* k, const std::string& entry) {
        const Value& v = entryOf(a, entry);
        if (v.type() == Value::Type::String)
            put(QString::fromLatin1(k), v);
    };
    auto date = [&](const char* k, const std::string& entry) {
        const QString s = compactDate(a, entry);
        if (!s.isEmpty())
            put(QString::fromLatin1(k), Value(s.toStdString()));
    };
    put(QStringLiteral("ID"), Value(a.nodeID()));
    text("Name", key::itemName);
    number("Initial Value", key::assetInitialValue);
    number("Current Value", key::assetCurrentValue);
    date("Commencement Date", key::assetCommencementDate);
    number("Depreciation Life", key::assetDepreciationLife);
    text("Depreciation Method", key::assetDepreciationMethod);
    text("Depreciation Convention", key::assetDepreciationConvention);
    number("Depreciation Rate", key::assetDepreciationRate);
    date("Disposal Date", key::assetDisposalDate);
    if (entryOf(a, key::assetDisposed).isNumber())
        put(QStringLiteral("Disposed"), Value(yn(boolOf(a, key::assetDisposed)).toStdString()));
    number("Salvage Value", key::assetSalvageValue);
    for (const auto& f : fieldsOf(a)) {
        const Value& v = f->value();
        const QString& code = f->fieldMathCode();
        Value out;
        if (v.isNull())
            out = Value(std::string());
        else if (code == QLatin1String("STRING") || code == QLatin1String("CALDATE") ||
                 code == QLatin1String("BOOL"))
            out = Value(fieldText(*f).toStdString());
        else
            out = v;
        put(f->fieldName(), std::move(out));
    }
    return Value(std::move(d));
}

std::optional<std::string> xmlPropertyList(const ZVNode& root, const Progress& progress) {
    const Nodes assets = everyLeafNodeUnder(root);
    if (assets.empty())
        return std::nullopt;
    Value::Array list;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        list.push_back(makeDictFromNode(*assets[i]));
        report(progress, static_cast<double>(i + 1) / static_cast<double>(assets.size()) * 100.0);
    }
    report(progress, 0);
    return platform::plist::writeXml(Value(Value::Dictionary{{"Assets", Value(std::move(list))}}));
}

// --- Templates -------------------------------------------------------------------------------

const QStringList& templateNames() {
    static const QStringList names = {QStringLiteral("view_template"), QStringLiteral("default_page")};
    return names;
}

QString builtinTemplate(const QString& name) {
    if (name == QLatin1String("view_template"))
        return QStringLiteral(R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title><%assetName%></title>
<style>
body { font-family: Helvetica, Arial, sans-serif; font-size: 12px; margin: 16px; color: #222; }
h1 { font-size: 18px; border-bottom: 4px solid #3c5641; padding-bottom: 4px; }
table { border-collapse: collapse; }
td { padding: 2px 12px 2px 0; vertical-align: top; }
td.label { color: #555; text-align: right; }
img { width: 160px; border: 1px solid #ccc; margin-right: 8px; }
</style>
</head>
<body>
<h1><%assetName%></h1>
<p><img src="<%assetImage%>" alt=""><img src="<%assetImageTwo%>" alt=""><img src="<%assetImageThree%>" alt=""></p>
<table>
<tr><td class="label">ID:</td><td><%assetID%></td></tr>
<tr><td class="label">Initial Value:</td><td><%assetInitialValue%></td></tr>
<tr><td class="label">Current Value:</td><td><%assetCurrentValue%></td></tr>
<tr><td class="label">Commencement Date:</td><td><%assetCommencementDate%></td></tr>
<tr><td class="label">Depreciation Method:</td><td><%assetDepreciationMethod%></td></tr>
<tr><td class="label">Depreciation Convention:</td><td><%assetDepreciationConvention%></td></tr>
<tr><td class="label">Depreciation Life:</td><td><%assetDepreciationLife%></td></tr>
<tr><td class="label">Depreciation Rate:</td><td><%assetDepreciationRate%></td></tr>
<tr><td class="label">Half Rate First Year:</td><td><%assetDepreciationHalfFirst%></td></tr>
<tr><td class="label">Salvage Value:</td><td><%assetSalvageValue%></td></tr>
<tr><td class="label">Disposed:</td><td><%assetDisposed%></td></tr>
<tr><td class="label">Disposal Date:</td><td><%assetDisposalDate%></td></tr>
</table>
</body>
</html>
)");
    if (name == QLatin1String("default_page"))
        return QStringLiteral(R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Tallymere</title>
<style>
body { font-family: Helvetica, Arial, sans-serif; color: #555; text-align: center; margin-top: 80px; }
h1 { font-size: 20px; color: #3c5641; }
</style>
</head>
<body>
<h1>Tallymere</h1>
<p>Select an asset to see its details.</p>
</body>
</html>
)");
    return {};
}

QString userTemplatePath(const QString& name) {
    return platform::dataFolder(QStringLiteral("Tallymere")) + QStringLiteral("/Templates/") + name +
           QStringLiteral(".html");
}

QString loadTemplate(const QString& name) {
    if (!templateNames().contains(name))
        return {};
    QFile f(userTemplatePath(name));
    // A user's copy is a small text file; anything larger than this is not one.
    if (f.exists() && f.size() < 4 * 1024 * 1024 && f.open(QIODevice::ReadOnly))
        return QString::fromUtf8(f.readAll());
    return builtinTemplate(name);
}

std::optional<QString> templateForEditor(const QString& name, platform::Alert* alert) {
    const QString text = loadTemplate(name);
    if (!text.isEmpty())
        return text;
    if (alert) {
        alert->title = QStringLiteral("Error");
        alert->message =
            QStringLiteral("Could not open the template file. The file is either missing or corrupt.");
        alert->buttons = {QStringLiteral("OK")};
    }
    return std::nullopt;
}

platform::WriteResult saveTemplate(const QString& name, const QString& text) {
    if (!templateNames().contains(name))
        return {false, QStringLiteral("There is no template named %1.").arg(name)};
    const QString path = userTemplatePath(name);
    platform::makePrivateFolder(QFileInfo(path).absolutePath());
    platform::WriteResult r = platform::writeFileAtomically(path, text.toUtf8());
    if (!r)
        platform::Services::log().write(
            QStringLiteral("Error: could not write template to temporary data dicrectory."));
    return r;
}

// --- Pages -----------------------------------------------------------------------------------

QString htmlEscape(const QString& text) {
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

QString nodeToHTML(const ZVNode& a, const QString& fmt) {
    if (!a.isLeaf())
        return {};
    QString page = loadTemplate(QStringLiteral("view_template"));
    if (page.isEmpty()) {
        platform::Services::log().write(
            QStringLiteral("ERROR: displayAssetInViewer: failed to load viewer template"));
        platform::Services::alerts().beep();
        return {};
    }
    auto displayDate = [&](const std::string& k) {
        auto d = dateOf(a, k);
        return d ? d->toString(fmt) : QString();
    };
    auto money = [&](const std::string& k) { return platform::money(floatOf(a, k)); };
    const std::vector<std::pair<const char*, QString>> tags = {
        {"<%assetID%>", idOf(a)},
        {"<%assetName%>", textOf(a, key::itemName)},
        {"<%assetInitialValue%>", money(key::assetInitialValue)},
        {"<%assetCurrentValue%>", money(key::assetCurrentValue)},
        {"<%assetCommencementDate%>", displayDate(key::assetCommencementDate)},
        {"<%assetDepreciationLife%>", QString::number(clampToInt(floatOf(a, key::assetDepreciationLife)))},
        {"<%assetDepreciationRate%>", formatNumber("%.2f%%", floatOf(a, key::assetDepreciationRate))},
        {"<%assetDisposed%>", yesNo(boolOf(a, key::assetDisposed))},
        {"<%assetDepreciationHalfFirst%>", yesNo(boolOf(a, key::assetDepreciationHalfFirst))},
        {"<%assetDepreciationMethod%>", methodOf(a)},
        {"<%assetDepreciationConvention%>", conventionOf(a)},
        {"<%assetDisposalDate%>", displayDate(key::assetDisposalDate)},
        {"<%assetSalvageValue%>", money(key::assetSalvageValue)},
    };
    for (const auto& [tag, value] : tags)
        page.replace(QString::fromLatin1(tag), htmlEscape(value));
    for (const auto& f : fieldsOf(a))
        page.replace(QStringLiteral("<%") + f->fieldName() + QStringLiteral("%>"),
                     htmlEscape(reportText(*f, fmt).value_or(QString())));
    return page;
}

platform::WriteResult writeTiff(const Value& picture, const Value& defaultPicture, const QString& path) {
    QImage image = imageOf(picture);
    if (image.isNull())
        image = imageOf(defaultPicture);
    if (image.isNull())
        image = imageOf(imageValue(builtinImage(QStringLiteral("Clear100"))));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW, TIFF compression code 5
    if (!writer.write(image))
        return {false, QStringLiteral("Could not write \"%1\": %2").arg(path, writer.errorString())};
    return platform::writeFileAtomically(path, bytes);
}

platform::WriteResult exportHTMLFiles(const ZVNode& root, const Value& defaultPicture,
                                      const QString& dateFormat, const QString& folder,
                                      const Progress& progress) {
    report(progress, 0);
    const QString exportFolder = folder + QStringLiteral("/Tallymere Export");
    const QString imagesFolder = exportFolder + QStringLiteral("/images");
    auto& log = platform::Services::log();
    QStringList problems;
    QDir existing(exportFolder);
    if (existing.exists() && !existing.removeRecursively())
        log.write(QStringLiteral("Error removing save folder at: %1").arg(exportFolder));
    if (!platform::makeFolders(exportFolder)) {
        log.write(QStringLiteral("Error creating save folder at: %1").arg(exportFolder));
        platform::Services::alerts().beep();
        return {false, QStringLiteral("The folder %1 could not be created.").arg(exportFolder)};
    }
    if (!platform::makeFolders(imagesFolder)) {
        log.write(QStringLiteral("Error creating images folder at: %1").arg(imagesFolder));
        platform::Services::alerts().beep();
        problems << QStringLiteral("The folder %1 could not be created.").arg(imagesFolder);
    }
    const Nodes assets = everyLeafNodeUnder(root);
    std::set<QString> stems;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const ZVNode& a = *assets[i];
        QString page = nodeToHTML(a, dateFormat);
        QString stem = safeFileStem(idOf(a));
        // Two assets with one identifier still get a page each.
        for (int n = 2; !stems.insert(stem).second; ++n)
            stem = safeFileStem(idOf(a)) + QLatin1Char('-') + QString::number(n);
        const struct {
            const std::string& entry;
            const char* prefix;
            const char* tag;
            const char* error;
        } pictures[] = {
            {key::assetImage, "a-", "<%assetImage%>",
             "Error: could not write assetImage to html export directory."},
            {key::assetImageTwo, "b-", "<%assetImageTwo%>",
             "Error: could not write assetImageTwo to html export directory."},
            {key::assetImageThree, "c-", "<%assetImageThree%>",
             "Error: could not write assetImageThree to html export directory."},
        };
        for (const auto& p : pictures) {
            const QString path = imagesFolder + QLatin1Char('/') + QString::fromLatin1(p.prefix) + stem +
                                 QStringLiteral(".tif");
            if (const platform::WriteResult w = writeTiff(entryOf(a, p.entry), defaultPicture, path); !w) {
                log.write(QString::fromLatin1(p.error));
                problems << w.error;
            }
            page.replace(QString::fromLatin1(p.tag), htmlEscape(path));
        }
        const QString pagePath = exportFolder + QLatin1Char('/') + stem + QStringLiteral(".html");
        if (const platform::WriteResult w = platform::writeFileAtomically(pagePath, page.toUtf8()); !w) {
            log.write(QStringLiteral("Error: could not write html file during export."));
            problems << w.error;
        }
        report(progress, static_cast<double>(i + 1) / static_cast<double>(assets.size()) * 100.0);
    }
    report(progress, 0);
    if (!problems.isEmpty())
        return {false, problems.join(QLatin1Char('\n'))};
    return {};
}

std::optional<QString> displayAssetInViewer(const ZVNode& a, const Value& defaultPicture,
                                            const QString& dateFormat) {
    if (!a.isLeaf())
        return std::nullopt;
    QString page = nodeToHTML(a, dateFormat);
    const QString folder = dataFolderPath();
    auto& log = platform::Services::log();
    // Each display writes new picture files, so the web view never shows a cached picture; the
    // stamp moves on by a millisecond when the clock has not.
    static QDateTime last;
    QDateTime stamp = platform::Services::clock().now();
    if (last.isValid() && stamp <= last)
        stamp = last.addMSecs(1);
    last = stamp;
    const QString time = platform::CalendarDate(stamp).toString(QStringLiteral("%H%M%S%F"));
    const struct {
        const std::string& entry;
        const char* prefix;
        const char* tag;
        const char* error;
    } pictures[] = {
        {key::assetImage, "aimg", "<%assetImage%>",
         "Error: could not write assetImage to temporary data dicrectory."},
        {key::assetImageTwo, "a2img", "<%assetImageTwo%>",
         "Error: could not write assetImageTwo to temporary data dicrectory."},
        {key::assetImageThree, "a3img", "<%assetImageThree%>",
         "Error: could not write assetImageThree to temporary data dicrectory."},
    };
    for (const auto& p : pictures) {
        const QString path =
            folder + QLatin1Char('/') + QString::fromLatin1(p.prefix) + time + QStringLiteral(".tif");
        if (!writeTiff(entryOf(a, p.entry), defaultPicture, path))
            log.write(QString::fromLatin1(p.error));
        page.replace(QString::fromLatin1(p.tag), htmlEscape(path));
    }
    const QString pagePath = folder + QStringLiteral("/asset.html");
    if (!platform::writeFileAtomically(pagePath, page.toUtf8())) {
        log.write(QStringLiteral("Error: could not write asset html to temporary data dicrectory."));
        return std::nullopt;
    }
    return pagePath;
}

} // namespace tallymere
