/*
 * Checks the export functions against one outline: group G with three assets whose names, field
 * names and values exercise quote characters, clashes with standard column names, NaN and null
 * values. Each test reads the output of sqlScript, delimitedText, xmlPropertyList, nodeToHTML,
 * exportHTMLFiles or displayAssetInViewer. The tests check escaping, column naming, progress
 * callbacks, template handling and how export folders are replaced. The SQL script is also fed to
 * an installed sqlite3, when one is found, and the rows are read back.
 */
#include "assets/core/assetdocument.h"
#include "assets/core/exports.h"
#include "assets/core/tests/fixture.h"
#include "platform/plist/propertylist.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tallymere::test {
namespace {

// obrien has fixed dates, a rate, a method and fields with quote characters. plain is disposed and
// has no fields of its own. odd holds a NaN value, a field named like the assetName column, a name
// with a double quote and a null UINT.
class Exports : public InventoryTest {
protected:
    Exports() {
        obrien = asset("O'Brien", 1000, 750);
        obrien->setObject(dateValue(day(2005, 3, 1)), key::assetCommencementDate);
        obrien->setObject(dateValue(day(2010, 12, 31)), key::assetDisposalDate);
        obrien->setObject(floatValue(12.5f), key::assetDepreciationRate);
        obrien->setObject(Value("Straight Line"), key::assetDepreciationMethod);
        obrien->setObject(Value("Mid Year"), key::assetDepreciationConvention);
        addField(obrien, "Serial", Value("A\"1'"), "STRING");
        addField(obrien, "Cost", floatValue(10), "CURRENCY");
        addField(obrien, "Insured", Value(true), "BOOL");
        addField(obrien, "Bought", dateValue(day(2004, 2, 3)), "CALDATE");
        plain = asset("Plain", 5, 5, true);
        odd = asset("Odd", 1, 1);
        addField(odd, "Cost", floatValue(std::numeric_limits<float>::quiet_NaN()), "FLOAT");
        addField(odd, "assetName", Value("clash"), "STRING");
        addField(odd, "we\"ird", Value(3), "INT");
        addField(odd, "Qty", Value(), "UINT");
        olds.rootNode()->insertChild(group("G", {obrien, plain, odd}), 0);
    }
    // Splits on the given line end and returns the first line starting with the asset's node ID,
    // or an empty string if none does.
    QString lineOf(const QString& text, const NodePtr& a, const QString& end) const {
        for (const QString& l : text.split(end))
            if (l.startsWith(QString::fromStdString(a->nodeID())))
                return l;
        return {};
    }
    OutlineDatasource olds;
    NodePtr obrien, plain, odd;
};

TEST_F(Exports, SqlQuotesNamesAndValues) {
    std::vector<double> seen;
    // The progress callback is called four times here; the third value is 100 and the last is 0.
    const QString sql = sqlScript(*olds.rootNode(), true, [&](double p) { seen.push_back(p); });
    EXPECT_TRUE(sql.startsWith(QStringLiteral("CREATE TABLE assets (\n\tassetID integer PRIMARY KEY,\n")));
    EXPECT_TRUE(sql.contains(QStringLiteral("\t,'O''Brien'\n")));
    EXPECT_TRUE(sql.contains(QStringLiteral(" : O'Brien\n")));
    EXPECT_TRUE(sql.contains(QStringLiteral("\t\"Cost\" number(9,2),\n")));
    // odd's FLOAT Cost clashes in name with obrien's CURRENCY Cost, so it takes the code as a
    // suffix. The same happens to assetName_STRING beside the standard column.
    EXPECT_TRUE(sql.contains(QStringLiteral("\t\"Cost_FLOAT\" number(9,10),\n")));
    EXPECT_TRUE(sql.contains(QStringLiteral("\t\"assetName_STRING\" text,\n")));
    EXPECT_TRUE(sql.contains(QStringLiteral("\t\"we\"\"ird\" integer,\n")));
    EXPECT_TRUE(sql.contains(QStringLiteral("\tassetDisposalDate date,\n\tassetDisposed boolean\n);\n\n")));
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_DOUBLE_EQ(seen[2], 100.0);
    EXPECT_EQ(seen.back(), 0.0);
    // Without the comment flag, no line starts with the -- marker.
    const QString quiet = sqlScript(*olds.rootNode(), false);
    for (const QString& line : quiet.split(QLatin1Char('\n')))
        EXPECT_FALSE(line.startsWith(QStringLiteral("--")));
}

TEST_F(Exports, SqlScriptLoadsIntoSQLite) {
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed";
    // A name that tries to end the comment line and the statement.
    odd->setObject(Value("x\n); DROP TABLE assets; --"), key::itemName);
    QProcess p;
    p.start(sqlite, {QStringLiteral(":memory:")});
    ASSERT_TRUE(p.waitForStarted());
    p.write(sqlScript(*olds.rootNode(), true).toUtf8());
    p.write(
        ".mode list\n.separator \"|\" \"#\\n\"\n"
        "SELECT assetName, assetInitialValue, assetDisposed, \"Serial\", \"Cost\", \"Cost_FLOAT\" IS NULL, "
        "\"assetName_STRING\", \"we\"\"ird\", assetCommencementDate FROM assets ORDER BY assetName;\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished());
    // Nothing on standard error means every statement in the script ran.
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
    const QStringList rows =
        QString::fromUtf8(p.readAllStandardOutput()).split(QStringLiteral("#\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3);
    // Dates come back compact: 2005-03-01 reads 20050301. Cost_FLOAT IS NULL is 1 for all three
    // assets, so odd's NaN is stored as NULL.
    EXPECT_EQ(rows[0], "O'Brien|1000|N|A\"1'|10|1|||20050301");
    EXPECT_EQ(rows[1], "Plain|5|Y|||1|||" + compactDate(*plain, key::assetCommencementDate));
    // The name comes back as a single value, newline included, and the table is still there to be
    // queried.
    ASSERT_EQ(rows[2],
              "x\n); DROP TABLE assets; --|1|N|||1|clash|3|" + compactDate(*odd, key::assetCommencementDate));
}

TEST_F(Exports, DelimitedText) {
    // Standard columns come first in a fixed order, then the asset's own fields. Booleans are
    // written as Y or N and dates in compact form.
    const QString csv = delimitedText(*olds.rootNode(), QStringLiteral("\n"), QStringLiteral(","));
    EXPECT_EQ(lineOf(csv, plain, QStringLiteral("\n")),
              QString::fromStdString(plain->nodeID()) + ",Plain,5,5," +
                  compactDate(*plain, key::assetCommencementDate) + ",4,None,None,0," +
                  compactDate(*plain, key::assetDisposalDate) + ",Y,0");
    EXPECT_EQ(
        lineOf(csv, obrien, QStringLiteral("\n")),
        QString::fromStdString(obrien->nodeID()) +
            ",O'Brien,1000,750,20050301,4,Straight Line,Mid Year,12.5,20101231,N,0,A\"1',10,Y,20040203");
    const auto choice = textChoiceNamed(QStringLiteral("TSV (Dos)"));
    ASSERT_TRUE(choice);
    const QString tsv = delimitedText(*olds.rootNode(), choice->lineEnd, choice->delimiter);
    // TSV (Dos) ends lines with CRLF, and this outline gives three of them.
    EXPECT_EQ(tsv.count(QStringLiteral("\r\n")), 3);
    EXPECT_TRUE(lineOf(tsv, plain, QStringLiteral("\r\n")).contains(QStringLiteral("\tPlain\t5\t")));
    EXPECT_EQ(textChoices().size(), 6u);
    EXPECT_FALSE(textChoiceNamed(QStringLiteral("CSV (Amiga)")));
}

TEST_F(Exports, XmlPropertyList) {
    OutlineDatasource empty;
    // An outline with no assets gives no property list at all.
    EXPECT_FALSE(xmlPropertyList(*empty.rootNode()));
    addField(plain, "Name", Value("Override"), "STRING");
    const auto xml = xmlPropertyList(*olds.rootNode());
    ASSERT_TRUE(xml);
    std::string error;
    auto root = platform::plist::read(platform::Bytes(xml->begin(), xml->end()), &error);
    ASSERT_TRUE(root) << error;
    const auto& list = root->find("Assets")->toArray();
    ASSERT_EQ(list.size(), 3u);
    const Value& first = list[0];
    EXPECT_EQ(first.find("Name")->toString(), "O'Brien");
    EXPECT_EQ(first.find("Commencement Date")->toString(), "20050301");
    EXPECT_EQ(first.find("Disposed")->toString(), "N");
    EXPECT_DOUBLE_EQ(first.find("Depreciation Rate")->toReal(), 12.5);
    EXPECT_EQ(first.find("Insured")->toString(), "Y");
    // plain's own field called Name replaces the standard Name entry.
    EXPECT_EQ(list[1].find("Name")->toString(), "Override");
    // A null UINT is written as an empty string.
    EXPECT_EQ(list[2].find("Qty")->toString(), "");
    // An entry missing from the asset is left out.
    ZVNode::Data data = obrien->nodeData();
    data.erase(key::assetSalvageValue);
    obrien->setNodeData(data);
    EXPECT_EQ(makeDictFromNode(*obrien).find("Salvage Value"), nullptr);
}

TEST_F(Exports, PagesAreFilledAndEscaped) {
    // Placeholders take the form <%key%>. Below, unknown keys and the image key are left as
    // written.
    QString tpl =
        QStringLiteral("<%assetName%>|<%assetDepreciationRate%>|<%Serial%>|<%Cost%>|<%Insured%>|<%Bought%>|"
                       "<%Missing%>|<%assetInitialValue%>|<%assetDisposed%>|<%assetImage%>");
    ASSERT_TRUE(saveTemplate(QStringLiteral("view_template"), tpl));
    // ' becomes &#39; and " becomes &quot;. The rate gets two decimals and a percent sign,
    // currency a dollar sign, booleans Yes or No, and dates the fixture's dateFormat.
    EXPECT_EQ(
        nodeToHTML(*obrien, dateFormat),
        "O&#39;Brien|12.50%|A&quot;1&#39;|$10.00|Yes|03 Feb 2004|<%Missing%>|$1000.00|No|<%assetImage%>");
    // Groups render to an empty string.
    EXPECT_EQ(nodeToHTML(*group("G"), dateFormat), "");
    // After an empty template is saved, pages are empty and templateForEditor refuses that
    // template with an alert.
    ASSERT_TRUE(saveTemplate(QStringLiteral("view_template"), QString()));
    EXPECT_EQ(nodeToHTML(*obrien, dateFormat), "");
    platform::Alert alert;
    EXPECT_FALSE(templateForEditor(QStringLiteral("view_template"), &alert));
    EXPECT_EQ(alert.message, "Could not open the template file. The file is either missing or corrupt.");
    EXPECT_TRUE(
        templateForEditor(QStringLiteral("default_page"), &alert)->contains(QStringLiteral("<html>")));
    // By this point the empty template has also left one logged error and one beep.
    EXPECT_EQ(fakes.log.lines.back(), "ERROR: displayAssetInViewer: failed to load viewer template");
    EXPECT_EQ(fakes.alerts.beeps, 1);
    // Once the user copy is removed, nodeToHTML uses a page that shows the name in an h1 heading.
    QFile::remove(userTemplatePath(QStringLiteral("view_template")));
    EXPECT_TRUE(nodeToHTML(*obrien, dateFormat).contains(QStringLiteral("<h1>O&#39;Brien</h1>")));
    // A template name containing .. is not saved.
    EXPECT_FALSE(saveTemplate(QStringLiteral("../escape"), QStringLiteral("x")));
}

// The compression of the first picture of a little-endian or big-endian TIFF file.
int tiffCompression(const QByteArray& b) {
    if (b.size() < 8)
        return -1;
    const bool le = b.startsWith("II");
    auto u16 = [&](int at) {
        const auto x = static_cast<unsigned char>(b[at]), y = static_cast<unsigned char>(b[at + 1]);
        return le ? x | (y << 8) : (x << 8) | y;
    };
    // Builds four bytes in the file's order from two 16-bit reads.
    auto u32 = [&](int at) { return le ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2); };
    const int ifd = u32(4);
    const int n = u16(ifd);
    for (int i = 0; i < n; ++i) {
        const int e = ifd + 2 + i * 12;
        if (u16(e) == 259)
            return u16(e + 8);
    }
    return -1;
}

// exportHTMLFiles writes into a Tallymere Export folder under the target and replaces that folder
// on each run, so a file placed between runs is gone.
TEST_F(Exports, HtmlFolderIsReplacedEachTime) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Tallymere Export");
    ASSERT_TRUE(exportHTMLFiles(*olds.rootNode(), Value(), dateFormat, dir.path()));
    QFile stale(folder + QStringLiteral("/stale.html"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    std::vector<double> seen;
    ASSERT_TRUE(exportHTMLFiles(*olds.rootNode(), Value(), dateFormat, dir.path(),
                                [&](double p) { seen.push_back(p); }));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/stale.html")));
    const QString id = QString::fromStdString(obrien->nodeID());
    QFile page(folder + QLatin1Char('/') + id + QStringLiteral(".html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains(
        (folder + QStringLiteral("/images/b-") + id + QStringLiteral(".tif")).toUtf8()));
    QFile tif(folder + QStringLiteral("/images/c-") + id + QStringLiteral(".tif"));
    ASSERT_TRUE(tif.open(QIODevice::ReadOnly));
    EXPECT_EQ(tiffCompression(tif.readAll()), 5);
    // One page per asset: three.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.html")}).size(), 3);
    EXPECT_EQ(seen.back(), 0.0);
}

// In the HTML file name, each . and / of the ID ../../outside becomes _, so six characters turn
// into six underscores. The SQL script does not carry the raw ID.
TEST_F(Exports, IdentifiersCannotLeaveTheExportFolder) {
    QTemporaryDir dir;
    plain->setNodeID("../../outside");
    ASSERT_TRUE(exportHTMLFiles(*olds.rootNode(), Value(), dateFormat, dir.path()));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Tallymere Export/______outside.html")));
    EXPECT_TRUE(sqlScript(*olds.rootNode(), true).contains(QStringLiteral("INSERT INTO assets\n")));
    EXPECT_FALSE(sqlScript(*olds.rootNode(), true).contains(QStringLiteral("\t../../outside\n")));
}

// Each viewer call writes new aimg pictures into the data folder, so two calls leave two of them.
// A group gives no page.
TEST_F(Exports, ViewerWritesFreshPicturesEachTime) {
    createTemporaryDataDirectory();
    auto first = displayAssetInViewer(*obrien, Value(), dateFormat);
    auto second = displayAssetInViewer(*obrien, Value(), dateFormat);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->endsWith(QStringLiteral("/asset.html")));
    const QStringList pictures = QDir(dataFolderPath()).entryList({QStringLiteral("aimg*.tif")});
    EXPECT_EQ(pictures.size(), 2);
    EXPECT_FALSE(displayAssetInViewer(*group("G"), Value(), dateFormat));
    removeTemporaryDataDirectory();
}

} // namespace
} // namespace tallymere::test
