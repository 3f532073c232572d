/*
 * Builds the inventory's three text exports from the leaf nodes under a given root: an SQL script
 * (one CREATE TABLE, then one INSERT per asset), delimited text with one line per asset, and an
 * XML property list holding one dictionary per asset. Each export creates one CompactDates and
 * passes it to every helper, so each distinct date instant is formatted only once per export.
 * Every asset's fixed entries are written in a fixed order, followed by its user-defined fields. A
 * field's value is rendered by its math code: STRING as text, CALDATE as a compact date, BOOL as
 * Y/N, and any other code as a number. Progress is reported after each asset and set back to 0
 * when the export finishes.
 */
#include "assets/core/exports.h"

#include "assets/core/assetdocument.h"
#include "assets/core/pictures.h"
#include "assets/core/treewalks.h"
#include "platform/cformat.h"
#include "platform/delimitedtext.h"
#include "platform/paths.h"
#include "platform/plist/propertylist.h"
#include "platform/services.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <set>

namespace tallymere {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The progress callback is optional, and calling an empty std::function throws bad_function_call,
// so it is only called when one is set.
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

// A number of an entry in its plain text; the entry's neutral 0 when absent.
QString numberText(const ZVNode& n, const std::string& key) {
    // Any non-number, including a string, is replaced by a float 0, so this column never comes out
    // empty.
    const Value& v = entryOf(n, key);
    return plainNumber(v.isNumber() ? v : floatValue(0));
}

// The value of a user-defined field in the text exports.
QString fieldText(const AssetField& f, CompactDates& dates) {
    const Value& v = f.value();
    const QString& code = f.fieldMathCode();
    // A null value gives an empty cell whatever the code is; the code is only examined after that
    // check.
    if (v.isNull())
        return {};
    if (code == QLatin1String("STRING"))
        return qs(v.toString());
    if (code == QLatin1String("CALDATE"))
        return dates.of(v);
    if (code == QLatin1String("BOOL"))
        return yn(v.toBool());
    return plainNumber(v);
}

} // namespace

QString CompactDates::of(const Value& date) {
    // The cache is keyed by the instant in milliseconds, so two Values for the same moment share
    // one entry. try_emplace inserts an empty string only when the key is new, and the text is
    // formatted in the export's zone just that once.
    const qint64 ms = toCalendarDate(date).msecsSinceEpoch();
    auto [it, added] = seen_.try_emplace(ms);
    if (added)
        it->second =
            platform::CalendarDate::fromMSecsSinceEpoch(ms).toString(QStringLiteral("%Y%m%d"), zone_);
    return it->second;
}

QString CompactDates::entry(const ZVNode& node, const std::string& key) {
    const Value& v = entryOf(node, key);
    // Only a Date value produces text; absent or other types give an empty string, which callers
    // turn into NULL or leave out.
    return v.type() == Value::Type::Date ? of(v) : QString();
}

QString compactDate(const ZVNode& node, const std::string& key) {
    // This builds a new cache on every call, so nothing is shared between calls.
    return CompactDates().entry(node, key);
}

// --- SQL -------------------------------------------------------------------------------------

QString sqlStringLiteral(const QString& text) {
    QString t = text;
    // Each quote is doubled before the string is wrapped, so it's becomes 'it''s' and the text
    // cannot close the literal early.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    // A NUL would end the statement early for many SQL readers.
    t.remove(QChar(0));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString sqlIdentifier(const QString& name) {
    QString t = name;
    // Double quotes are doubled the same way, so a"b becomes "a""b".
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    t.remove(QChar(0));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

namespace {

QString sqlNumber(const Value& v) {
    if (!v.isNumber())
        return QStringLiteral("NULL");
    // Infinities and NaN have no SQL literal, so a non-finite real is written as NULL like an
    // absent value.
    if (v.type() == Value::Type::Real && !std::isfinite(v.toReal()))
        return QStringLiteral("NULL");
    return plainNumber(v);
}

QString sqlFieldValue(const AssetField& f, CompactDates& dates) {
    const Value& v = f.value();
    const QString& code = f.fieldMathCode();
    if (v.isNull())
        return QStringLiteral("NULL");
    if (code == QLatin1String("STRING"))
        return sqlStringLiteral(qs(v.toString()));
    if (code == QLatin1String("CALDATE"))
        return sqlStringLiteral(dates.of(v));
    // Dates and booleans are written as quoted text, so they keep the same form as in the
    // delimited export.
    if (code == QLatin1String("BOOL"))
        return sqlStringLiteral(yn(v.toBool()));
    return sqlNumber(v);
}

QString sqlDate(const ZVNode& n, const std::string& key, CompactDates& dates) {
    const QString d = dates.entry(n, key);
    return d.isEmpty() ? QStringLiteral("NULL") : sqlStringLiteral(d);
}

// The comment line must stay one line whatever the name holds.
QString oneLine(QString text) {
    // A "--" comment ends at a line break, and any break left in an id or name would turn the rest
    // of it into SQL. Because of that, CR, LF, and the Unicode line and paragraph separators are
    // all replaced.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar(0x2028), QLatin1Char(' '));
    text.replace(QChar(0x2029), QLatin1Char(' '));
    text.remove(QChar(0));
    return text;
}

} // namespace

QString sqlScript(const ZVNode& root, bool includeComments, const Progress& progress) {
    CompactDates dates;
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
    // Names are compared in lower case, so a field called "ASSETNAME" still collides with a fixed
    // column.
    for (const QString& f : fixed)
        used.insert(f.toLower());
    // Maps each (field name, math code) pair to its quoted column name, and the INSERT statements
    // look columns up here.
    std::map<std::pair<QString, QString>, QString> columns;
    QString out;
    out += QStringLiteral("CREATE TABLE assets (\n");
    out += QStringLiteral(
        "\tassetID integer PRIMARY KEY,\n\tassetName text,\n\tassetInitialValue numeric(9,2),\n"
        "\tassetCurrentValue numeric(9,2),\n\tassetCommencementDate date,\n"
        "\tassetDepreciationLife integer,\n\tassetDepreciationMethod text,\n"
        "\tassetDepreciationConvention text,\n\tassetDepreciationRate numeric(9,2),\n"
        "\tassetSalvageValue numeric(9,2),\n");
    // The plain name is tried first, then name_CODE, then name_CODE_2, _3 and so on. For example,
    // a STRING field named assetName becomes assetName_STRING, and if that is taken too it becomes
    // assetName_STRING_2.
    for (const FieldPair& p : listOfAllUniqueFieldNamesAndMathCodesUnderNode(root)) {
        QString name = p.fieldName;
        if (used.count(name.toLower()))
            name = p.fieldName + QLatin1Char('_') + p.fieldMathCode;
        for (int n = 2; used.count(name.toLower()); ++n)
            name = p.fieldName + QLatin1Char('_') + p.fieldMathCode + QLatin1Char('_') + QString::number(n);
        used.insert(name.toLower());
        columns[{p.fieldName, p.fieldMathCode}] = sqlIdentifier(name);
        out += QLatin1Char('\t') + columns[{p.fieldName, p.fieldMathCode}] + QLatin1Char(' ') +
               sqlType(p.fieldMathCode) + QStringLiteral(",\n");
    }
    // The disposal columns come after the user columns in the table, but each INSERT names its
    // columns, so the two orders do not have to match.
    out += QStringLiteral("\tassetDisposalDate date,\n\tassetDisposed boolean\n);\n\n");

    const Nodes assets = everyLeafNodeUnder(root);
    std::set<QString> ids;
    // The columns already named in one statement (a few per asset).
    std::vector<const void*> written;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const ZVNode& a = *assets[i];
        const QString id = idOf(a);
        const QString name = textOf(a, key::itemName);
        // The index i counts from 0 in the order the leaves were walked.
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
        // These values follow the order of the column list written above. For initial and current
        // value only an absent entry becomes 0; a non-number that is present becomes NULL through
        // sqlNumber.
        QStringList values = {
            idValue,
            sqlStringLiteral(name),
            sqlNumber(entryOf(a, key::assetInitialValue).isNull() ? floatValue(0)
                                                                  : entryOf(a, key::assetInitialValue)),
            sqlNumber(entryOf(a, key::assetCurrentValue).isNull() ? floatValue(0)
                                                                  : entryOf(a, key::assetCurrentValue)),
            sqlDate(a, key::assetCommencementDate, dates),
            sqlNumber(floatValue(floatOf(a, key::assetDepreciationLife))),
            sqlStringLiteral(methodOf(a)),
            sqlStringLiteral(conventionOf(a)),
            sqlNumber(floatValue(floatOf(a, key::assetDepreciationRate))),
            sqlNumber(floatValue(floatOf(a, key::assetSalvageValue))),
            sqlDate(a, key::assetDisposalDate, dates),
            sqlStringLiteral(yn(boolOf(a, key::assetDisposed)))};
        // A column can be named once per statement: a second field of the same name and code on
        // one asset is left out.
        written.clear();
        // Each user column is appended to the column list and its value to values in the same
        // step, which keeps the two lists lined up.
        forEachField(a, [&](const AssetField& f) {
            auto it = columns.find({f.fieldName(), f.fieldMathCode()});
            if (it == columns.end() || std::find(written.begin(), written.end(), &*it) != written.end())
                return;
            written.push_back(&*it);
            out += QLatin1String("\t, ");
            out += it->second;
            out += QLatin1Char('\n');
            values << sqlFieldValue(f, dates);
        });
        out += QLatin1String(") VALUES (\n");
        // The first value gets only a tab, and every later one starts with a comma.
        for (int v = 0; v < values.size(); ++v) {
            out += v == 0 ? QLatin1String("\t") : QLatin1String("\t,");
            out += values[v];
            out += QLatin1Char('\n');
        }
        out += QStringLiteral(");\n");
        // Example: with 4 assets, the reports are 25, 50, 75 and 100.
        report(progress, static_cast<double>(i + 1) / static_cast<double>(assets.size()) * 100.0);
    }
    report(progress, 0);
    return out;
}

// --- Delimited text --------------------------------------------------------------------------

const std::vector<TextChoice>& textChoices() {
    // Each choice pairs a delimiter with a line end; there is no header row in any of them.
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

// The title must match exactly; any other title gives nullopt.
std::optional<TextChoice> textChoiceNamed(const QString& title) {
    for (const auto& c : textChoices())
        if (c.title == title)
            return c;
    return std::nullopt;
}

QString delimitedText(const ZVNode& root, const QString& lineEnd, const QString& delimiter,
                      const Progress& progress) {
    CompactDates dates;
    // Only the delimiter's first character decides whether a field needs quoting, and an empty
    // delimiter passes a null QChar.
    const QChar separator = delimiter.isEmpty() ? QChar() : delimiter.front();
    QString out;
    const Nodes assets = everyLeafNodeUnder(root);
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const ZVNode& a = *assets[i];
        // Each value goes straight onto the end of the text, quoted where it must be.
        bool first = true;
        // first is reset for every asset, so each line starts without a delimiter.
        auto put = [&](const QString& value) {
            if (!first)
                out += delimiter;
            first = false;
            out += platform::delimitedField(value, separator);
        };
        // Salvage value comes last here, after Disposed, which is not the SQL order. User fields
        // follow in each asset's own order, so assets with different fields produce lines of
        // different lengths.
        put(idOf(a));
        put(textOf(a, key::itemName));
        put(numberText(a, key::assetInitialValue));
        put(numberText(a, key::assetCurrentValue));
        put(dates.entry(a, key::assetCommencementDate));
        put(numberText(a, key::assetDepreciationLife));
        put(methodOf(a));
        put(conventionOf(a));
        put(numberText(a, key::assetDepreciationRate));
        put(dates.entry(a, key::assetDisposalDate));
        put(yn(boolOf(a, key::assetDisposed)));
        put(numberText(a, key::assetSalvageValue));
        forEachField(a, [&](const AssetField& f) { put(fieldText(f, dates)); });
        out += lineEnd;
        // The first lines tell about how long the text will be: room for it all at once, where
        // growing step by step would copy it again and again (within a bound, against one
        // outsized line).
        if (i + 1 == std::min<std::size_t>(assets.size(), 16)) {
            const double perLine = static_cast<double>(out.size()) / static_cast<double>(i + 1);
            const double expected = perLine * static_cast<double>(assets.size()) * 1.1;
            out.reserve(static_cast<qsizetype>(std::min(expected, double(1 << 26))));
        }
        report(progress, static_cast<double>(i + 1) / static_cast<double>(assets.size()) * 100.0);
    }
    report(progress, 0);
    return out;
}

// --- XML property list -----------------------------------------------------------------------

Value makeDictFromNode(const ZVNode& a) {
    // This overload uses a new date cache for this single asset.
    CompactDates dates;
    return makeDictFromNode(a, dates);
}

Value makeDictFromNode(const ZVNode& a, CompactDates& dates) {
    Value::Dictionary d;
    // The dictionary is a vector that keeps insertion order, and an existing key is overwritten in
    // its place. A user field named like a fixed key, such as "Name", therefore replaces that
    // key's value.
    auto put = [&d](const QString& k, Value v) {
        const std::string key = k.toStdString();
        for (auto& entry : d)
            if (entry.first == key) {
                entry.second = std::move(v);
                return;
            }
        d.emplace_back(key, std::move(v));
    };
    // A Bool counts as a number here and is stored as 1 or 0; a non-number leaves the key out
    // entirely.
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
    // A missing or non-date entry leaves the key out.
    auto date = [&](const char* k, const std::string& entry) {
        const QString s = dates.entry(a, entry);
        if (!s.isEmpty())
            put(QString::fromLatin1(k), Value(s.toStdString()));
    };
    // ID is the only key that every dictionary always has.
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
    // Disposed is written as "Y" or "N" text, and only when the entry holds a number or Bool.
    if (entryOf(a, key::assetDisposed).isNumber())
        put(QStringLiteral("Disposed"), Value(yn(boolOf(a, key::assetDisposed)).toStdString()));
    number("Salvage Value", key::assetSalvageValue);
    // A null field becomes an empty string, STRING, CALDATE and BOOL fields become their text
    // form, and other codes keep the stored Value as it is.
    for (const auto& f : fieldsOf(a)) {
        const Value& v = f->value();
        const QString& code = f->fieldMathCode();
        Value out;
        if (v.isNull())
            out = Value(std::string());
        else if (code == QLatin1String("STRING") || code == QLatin1String("CALDATE") ||
                 code == QLatin1String("BOOL"))
            out = Value(fieldText(*f, dates).toStdString());
        else
            out = v;
        put(f->fieldName(), std::move(out));
    }
    return Value(std::move(d));
}

std::optional<std::string> xmlPropertyList(const ZVNode& root, const Progress& progress) {
    CompactDates dates;
    const Nodes assets = everyLeafNodeUnder(root);
    // With no assets, progress is never reported and no XML is built.
    if (assets.empty())
        return std::nullopt;
    Value::Array list;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        list.push_back(makeDictFromNode(*assets[i], dates));
        report(progress, static_cast<double>(i + 1) / static_cast<double>(assets.size()) * 100.0);
    }
    report(progress, 0);
    // The document root is a dictionary whose single key "Assets" holds the array.
    return platform::plist::writeXml(Value(Value::Dictionary{{"Assets", Value(std::move(list))}}));
}

} // namespace tallymere
