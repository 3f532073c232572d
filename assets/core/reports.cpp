/*
 * Turns inventory totals and a selected node into report content. Small helpers decide which
 * report choices the outline's selection allows, build fixed-width text lines, and derive chart
 * data: pie wedges as fractions of the leaf count, and bar pairs of running totals over the
 * clock's last five years. ReportBuilder appends styled runs and inline pictures to one
 * QTextDocument and keeps a plain-text copy. generateReport picks the report by choice, clears the
 * builder through the header, then writes the body; the summary first fills two temporary bar
 * charts and reads its tables back from them. saveReportPdf paints the finished document onto a
 * single PDF page in memory, then writes the file atomically.
 */
#include "assets/core/reports.h"

#include "assets/core/pictures.h"
#include "coreframe/zvcharts.h"
#include "platform/cformat.h"
#include "platform/services.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QUrl>

namespace tallymere {

namespace {

QString money(double v) {
    return platform::money(v);
}

QString count(std::uint32_t n) {
    return platform::format("%u", n);
}

// The clock service's current date, used both for the report's generated stamp and as the last
// year of the bar charts.
platform::CalendarDate now() {
    return platform::CalendarDate(platform::Services::clock().now());
}

// Drawing chart pictures and PDFs needs a QGuiApplication (QApplication derives from it). Under a
// plain QCoreApplication the cast yields null, so pictures and PDF export are skipped.
bool canDraw() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// --- Report choices --------------------------------------------------------------------------

ReportChoices updateReportSelection(ReportChoices c, const Nodes& selected) {
    const QString summary = QString::fromLatin1(summaryChoice);
    const QString group = QString::fromLatin1(groupChoice);
    const QString asset = QString::fromLatin1(assetChoice);
    // With exactly one node selected, each report is enabled by that node's kind. A shown choice
    // that just became disabled switches to the other one: "Selected Group" shown with a leaf
    // selected becomes "Selected Asset".
    if (selected.size() == 1) {
        c.groupEnabled = selected.front()->isGroup();
        c.assetEnabled = selected.front()->isLeaf();
        if (c.shown == group && !c.groupEnabled)
            c.shown = asset;
        else if (c.shown == asset && !c.assetEnabled)
            c.shown = group;
    } else {
        // With no node or several nodes selected, both per-node reports are disabled. A per-node
        // choice falls back to the summary, and the summary itself is kept.
        c.groupEnabled = false;
        c.assetEnabled = false;
        if (c.shown == group || c.shown == asset)
            c.shown = summary;
    }
    return c;
}

// --- Lines -----------------------------------------------------------------------------------

QString reportHeading(const QString& label, const QString& value) {
    // Worked case: a 9-character value gets 21 leading spaces, so every value ends at column 75
    // and values line up under Courier.
    const QString l = label.left(45).leftJustified(45, QLatin1Char(' '));
    const QString v = value.left(30).rightJustified(30, QLatin1Char(' '));
    return l + v + QLatin1Char('\n');
}

QString tableLine(const QString& label, const QString& first, const QString& second) {
    // Only the label is cut. It keeps 5 columns, which fits a four-digit year. Values are not
    // truncated, so one longer than 20 characters pushes the next column right.
    return label.left(5).leftJustified(5, QLatin1Char(' ')) + first.rightJustified(20, QLatin1Char(' ')) +
           second.rightJustified(20, QLatin1Char(' '));
}

// --- Charts ----------------------------------------------------------------------------------

QColor chartColor(int n) {
    static const float rgb[6][3] = {{0.235f, 0.337f, 0.255f}, {0.192f, 0.227f, 0.239f},
                                    {0.329f, 0.267f, 0.267f}, {0.471f, 0.31f, 0.235f},
                                    {0.443f, 0.51f, 0.49f},   {0.29f, 0.361f, 0.427f}};
    // Out-of-range numbers are clamped rather than rejected: 0 or negative picks the first colour,
    // and 9 gives i = 5, the sixth.
    const int i = std::clamp(n, 1, 6) - 1;
    return QColor::fromRgbF(rgb[i][0], rgb[i][1], rgb[i][2], 0.6f);
}

std::vector<ZVPieChartWedge> pieChartAWedges(const GroupTotals& totals) {
    const std::uint32_t n = totals.totalLeafNodes();
    // An inventory with no leaves gives no wedges, which also avoids dividing by zero below.
    if (n == 0)
        return {};
    const std::uint32_t k = totals.totalCurrentLeafNodes();
    // Wedge values are fractions in 0..1, not percents. With 10 leaves of which 7 are current, the
    // wedges are 0.7 and 0.3.
    return {{chartColor(1), static_cast<float>(k) / static_cast<float>(n), QStringLiteral("Current")},
            {chartColor(2), static_cast<float>(n - k) / static_cast<float>(n), QStringLiteral("Disposed")}};
}

std::vector<ZVPieChartWedge> pieChartBWedges(const GroupTotals& totals) {
    const std::uint32_t n = totals.totalLeafNodes();
    if (n == 0)
        return {};
    std::vector<ZVPieChartWedge> out;
    // There is one wedge per method counter. methodCounts() and methodWedgeLabels() are indexed in
    // parallel, so both must have at least methodWedges entries. Each count is divided by all
    // leaves.
    for (int i = 0; i < methodWedges; ++i)
        out.emplace_back(chartColor(i + 1),
                         static_cast<float>(totals.methodCounts()[static_cast<std::size_t>(i)]) /
                             static_cast<float>(n),
                         methodWedgeLabels()[static_cast<std::size_t>(i)]);
    return out;
}

namespace {

// The assets that existed in each of the last five years, from their commencement years (an
// asset without a commencement date counts as year 0, so in every year).
template <class F>
std::vector<ZVBarChartBarPair> fiveYears(const GroupTotals& totals, F&& pairFor) {
    const int thisYear = now().year();
    std::vector<ZVBarChartBarPair> pairs;
    // Each year's bar is a running total over every year up to and including it, rebuilt from
    // scratch per year. The break assumes years() yields ascending years. Example with thisYear
    // 2024 and years {0, 2021, 2023}: 2020 counts year 0 only, 2022 adds 2021, and 2024 counts all
    // three.
    for (int y = thisYear - 4; y <= thisYear; ++y) {
        YearTotals existing;
        for (const auto& [year, t] : totals.years()) {
            if (year > y)
                break;
            existing.initialValue.add(t.initialValue);
            existing.currentValue.add(t.currentValue);
            existing.current += t.current;
            existing.disposed += t.disposed;
        }
        // pairFor chooses which two cumulative figures become the bars; the pair is labelled with
        // the year as text.
        auto [first, second] = pairFor(existing);
        pairs.emplace_back(QString::number(y), first, second);
    }
    return pairs;
}

} // namespace

std::vector<ZVBarChartBarPair> barChartAPairs(const GroupTotals& totals) {
    return fiveYears(totals, [](const YearTotals& t) {
        // Bar A compares summed initial and current values; bar B below compares current and
        // disposed counts, widened to double.
        return std::pair<double, double>(t.initialValue.value(), t.currentValue.value());
    });
}

std::vector<ZVBarChartBarPair> barChartBPairs(const GroupTotals& totals) {
    return fiveYears(totals,
                     [](const YearTotals& t) { return std::pair<double, double>(t.current, t.disposed); });
}

void clearAndRebuildPieChartA(ZVPieChart& chart, const GroupTotals& totals) {
    // Old wedges are removed first, so repeated rebuilds do not stack. An empty inventory leaves
    // only the title.
    chart.removeAllWedges();
    chart.setChartTitle(QStringLiteral("Current vs Disposed"));
    for (const auto& w : pieChartAWedges(totals))
        chart.addWedgeWithColor(w.wedgeColor(), w.percentage(), w.labelString());
}

void clearAndRebuildPieChartB(ZVPieChart& chart, const GroupTotals& totals) {
    chart.removeAllWedges();
    chart.setChartTitle(QStringLiteral("Depreciation Methods"));
    for (const auto& w : pieChartBWedges(totals))
        chart.addWedgeWithColor(w.wedgeColor(), w.percentage(), w.labelString());
}

void clearAndRebuildBarChartA(ZVBarChart& chart, const GroupTotals& totals) {
    // Old pairs are removed first. The five pairs always come back, even for an empty inventory,
    // with zero values.
    chart.removeAllBarPairs();
    chart.setBarSet1Label(QStringLiteral("Initial Value"));
    chart.setBarSet2Label(QStringLiteral("Current Value"));
    for (const auto& p : barChartAPairs(totals))
        chart.addBarPairWithLabel(p.pairLabel(), p.bar1Value(), p.bar2Value());
}

void clearAndRebuildBarChartB(ZVBarChart& chart, const GroupTotals& totals) {
    chart.removeAllBarPairs();
    chart.setBarSet1Label(QStringLiteral("Current"));
    chart.setBarSet2Label(QStringLiteral("Disposed"));
    for (const auto& p : barChartBPairs(totals))
        chart.addBarPairWithLabel(p.pairLabel(), p.bar1Value(), p.bar2Value());
}

// --- Reports ---------------------------------------------------------------------------------

ReportBuilder::ReportBuilder(QString dateFormat)
    : dateFormat_(std::move(dateFormat)), document_(std::make_unique<QTextDocument>()) {}
ReportBuilder::~ReportBuilder() = default;

void ReportBuilder::attString(const QString& text, const QString& fontName, int fontSize) {
    // A fresh cursor moved to End makes every call append. Fixed pitch is forced only for
    // "Courier", so column tables stay aligned even if that family is substituted.
    QTextCursor cursor(document_.get());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setFontFamilies({fontName});
    format.setFontPointSize(fontSize);
    if (fontName == QLatin1String("Courier"))
        format.setFontFixedPitch(true);
    cursor.insertText(text, format);
    // The plain copy receives exactly the same text without formatting, so plainText() mirrors the
    // document minus pictures.
    plain_ += text;
}

void ReportBuilder::valueLine(const QString& label, const QString& value) {
    attString(reportHeading(label, value), QStringLiteral("Courier"), 12);
}

void ReportBuilder::sectionTitle(const QString& title) {
    attString(title, QStringLiteral("Helvetica"), 14);
    // The title itself carries no newline; the two newlines come in the 10-point newline font.
    newlines(2);
}

void ReportBuilder::newlines(int count) {
    // Each newline is its own 10-point Helvetica run, so blank spacing keeps that size whatever
    // font came before. A count of zero or less adds nothing.
    for (int i = 0; i < count; ++i)
        attString(QStringLiteral("\n"), QStringLiteral("Helvetica"), 10);
}

void ReportBuilder::attributedStringForImage(const QImage& image) {
    // A null image, for example a picture not rendered without a display, adds nothing to either
    // the document or the plain text.
    if (image.isNull())
        return;
    // images_ is never reset by clearing, so resource names stay unique across reports: the first
    // picture is "report-picture-1", the next "report-picture-2". The picture is sized in its own
    // pixels.
    const QUrl name(QStringLiteral("report-picture-%1").arg(++images_));
    document_->addResource(QTextDocument::ImageResource, name, image);
    QTextCursor cursor(document_.get());
    cursor.movePosition(QTextCursor::End);
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(image.width());
    format.setHeight(image.height());
    cursor.insertImage(format);
}

void ReportBuilder::clearAndGenerateReportHeader(const QString& title) {
    // Both the document and its plain copy are emptied first. Every report body appends after this
    // header, so it must be called before them, as generateReport does.
    document_->clear();
    plain_.clear();
    attString(title, QStringLiteral("Helvetica"), 18);
    newlines(1);
    attributedStringForImage(imageOf(imageValue(builtinImage(QStringLiteral("reportBar")))));
    newlines(1);
    attString(QStringLiteral("Generated: ") + now().toString(QStringLiteral("%Y-%m-%d %H:%M:%S %z")),
              QStringLiteral("Helvetica"), 10);
    newlines(1);
}

void ReportBuilder::reportSelectedAsset(ZVNode& a, DepScheduleDataSource& schedule) {
    const QString& fmt = dateFormat_;
    const QString id = QString::fromStdString(a.nodeID());
    const QString na = QStringLiteral("n/a");
    // Dates missing from the node print as "n/a", otherwise in the builder's date format.
    auto displayDate = [&](const std::string& k) {
        auto d = dateOf(a, k);
        return d ? d->toString(fmt) : na;
    };
    valueLine(QStringLiteral("Asset ID:"), id);
    newlines(4);
    sectionTitle(QStringLiteral("Core Fields"));
    // Only a string-typed name is printed; any other type shows "n/a".
    const Value& name = entryOf(a, key::itemName);
    valueLine(QStringLiteral("Name:"),
              name.type() == Value::Type::String ? QString::fromStdString(name.toString()) : na);
    valueLine(QStringLiteral("ID:"), id);
    valueLine(QStringLiteral("Initial Value:"), money(floatOf(a, key::assetInitialValue)));
    valueLine(QStringLiteral("Current Value:"), money(floatOf(a, key::assetCurrentValue)));
    valueLine(QStringLiteral("Commencement Date:"), displayDate(key::assetCommencementDate));
    valueLine(QStringLiteral("Depreciation Life:"),
              QString::number(clampToInt(floatOf(a, key::assetDepreciationLife))));
    // The rate prints with two decimals and a percent sign: 20 becomes "20.00%".
    valueLine(QStringLiteral("Depreciation Rate:"),
              formatNumber("%.2f%%", floatOf(a, key::assetDepreciationRate)));
    const Value& method = entryOf(a, key::assetDepreciationMethod);
    const QString methodText =
        method.type() == Value::Type::String ? QString::fromStdString(method.toString()) : na;
    valueLine(QStringLiteral("Depreciation Method:"), methodText);
    valueLine(QStringLiteral("Depreciation Convention:"), conventionOf(a));
    valueLine(QStringLiteral("Depreciation Half First?:"),
              boolOf(a, key::assetDepreciationHalfFirst) ? QStringLiteral("Yes") : QStringLiteral("No"));
    valueLine(QStringLiteral("Salvage Value:"), money(floatOf(a, key::assetSalvageValue)));
    // The disposal date line appears only for disposed assets.
    if (boolOf(a, key::assetDisposed)) {
        valueLine(QStringLiteral("Disposed?:"), QStringLiteral("Yes"));
        valueLine(QStringLiteral("Disposal Date:"), displayDate(key::assetDisposalDate));
    } else {
        valueLine(QStringLiteral("Disposed?:"), QStringLiteral("No"));
    }
    newlines(4);
    const auto fields = fieldsOf(a);
    // The section is omitted when the asset has no custom fields. Fields for which reportText
    // gives nothing are skipped, so the title can stand over no lines.
    if (!fields.empty()) {
        sectionTitle(QStringLiteral("Custom Fields"));
        for (const auto& f : fields)
            if (auto text = reportText(*f, fmt))
                valueLine(f->fieldName(), *text);
        newlines(1);
    }
    newlines(3);
    // The schedule is left out only when the method is the string "None"; a non-string method
    // shows "n/a" and still gets a schedule.
    if (methodText != QLatin1String("None")) {
        newlines(1);
        sectionTitle(QStringLiteral("Depreciation Schedule"));
        attString(QStringLiteral("Year\t\t\tDepreciation\t\t\tValue"), QStringLiteral("Courier"), 12);
        newlines(2);
        // The data source computes rows for its current node, so it must be set before
        // tableInfo(). shared_from_this requires the node to be held by a shared pointer.
        schedule.setCurrentNode(a.shared_from_this());
        for (const ScheduleRow& row : schedule.tableInfo()) {
            attString(tableLine(QString::number(row.year), money(row.depreciation), money(row.value)),
                      QStringLiteral("Courier"), 12);
            newlines(1);
        }
    }
}

void ReportBuilder::totalsSection(const GroupTotals& totals, const char* assetsLabel, int newlinesAfter) {
    sectionTitle(QStringLiteral("Totals"));
    const std::uint32_t all = totals.totalLeafNodes();
    const std::uint32_t current = totals.totalCurrentLeafNodes();
    valueLine(QString::fromLatin1(assetsLabel), count(all));
    valueLine(QStringLiteral("Current Assets:"), count(current));
    // The disposed count is derived as all minus current rather than read separately.
    valueLine(QStringLiteral("Disposed Assets:"), count(all - current));
    valueLine(QStringLiteral("Value Current Assets:"), money(totals.totalCurrentLeafNodesValue()));
    valueLine(QStringLiteral("Value Disposed Assets:"), money(totals.totalDisposedLeafNodesValue()));
    newlines(newlinesAfter);
}

void ReportBuilder::fieldTotals(const GroupTotals& totals, int newlinesAfter) {
    sectionTitle(QStringLiteral("Currency Totals"));
    // Currency fields come first, printed through money after narrowing their real totals to
    // float.
    for (const auto& s : totals.listOfAllFieldsWithTotals(MathCode::Currency))
        valueLine(s.fieldName, money(static_cast<float>(s.total.toReal())));
    newlines(newlinesAfter);
    sectionTitle(QStringLiteral("Other Totals"));
    const std::vector<std::pair<MathCode, const char*>> codes = {
        {MathCode::UInt, "%u"},     {MathCode::Int, "%d"},      {MathCode::Float, "%9.10f"},
        {MathCode::Float0, "%.0f"}, {MathCode::Float2, "%.2f"}, {MathCode::Float5, "%.5f"}};
    // The remaining codes print in this fixed order. UInt and Int use integer totals; the float
    // codes print real totals with their pattern, so a Float2 total of 3.14159 prints "3.14".
    for (const auto& [code, format] : codes) {
        for (const auto& s : totals.listOfAllFieldsWithTotals(code)) {
            QString text;
            if (code == MathCode::UInt)
                text = platform::format("%u", static_cast<unsigned>(s.total.toInteger()));
            else if (code == MathCode::Int)
                text = platform::format("%d", static_cast<int>(s.total.toInteger()));
            else
                text = formatNumber(format, static_cast<float>(s.total.toReal()));
            valueLine(s.fieldName, text);
        }
    }
    newlines(newlinesAfter);
}

void ReportBuilder::reportSelectedGroup(const ZVNode& g, const GroupTotals& totals) {
    valueLine(QStringLiteral("Group ID:"), QString::fromStdString(g.nodeID()));
    newlines(2);
    totalsSection(totals, "Assets in Group:", 2);
    fieldTotals(totals, 2);
    sectionTitle(QStringLiteral("Depreciation Totals"));
    // The boolean picks the set, as the labels show: false gives current assets and true gives
    // disposed ones.
    const float ic = totals.totalLeafNodesInitialValue(false);
    const float id = totals.totalLeafNodesInitialValue(true);
    const float cc = totals.totalCurrentLeafNodesValue();
    const float cd = totals.totalDisposedLeafNodesValue();
    // The float totals are widened so the differences and sums below are done in double. Example:
    // Ic 1000 and Cc 640 make "Initial - Current (Current)" 360.
    const double Ic = ic, Id = id, Cc = cc, Cd = cd;
    valueLine(QStringLiteral("Initial Values (Current):"), money(Ic));
    valueLine(QStringLiteral("Initial Values (Disp.):"), money(Id));
    valueLine(QStringLiteral("Current Values (Current):"), money(Cc));
    valueLine(QStringLiteral("Current Values (Disp.):"), money(Cd));
    valueLine(QStringLiteral("Initial - Current (Current):"), money(Ic - Cc));
    valueLine(QStringLiteral("Initial - Current (Disp.):"), money(Id - Cd));
    newlines(1);
    valueLine(QStringLiteral("Initial Values (Total):"), money(Ic + Id));
    valueLine(QStringLiteral("Current Values (Total):"), money(Cc + Cd));
    valueLine(QStringLiteral("Initial - Current (Total):"), money((Ic + Id) - (Cc + Cd)));
}

void ReportBuilder::reportSummaryOfAssets(const GroupTotals& totals, ZVBarChart& barA, ZVBarChart& barB) {
    newlines(2);
    totalsSection(totals, "Assets:", 4);
    fieldTotals(totals, 4);
    // Both bar-chart pictures are rendered at 480 by 280.
    const QSizeF chartSize(480, 280);
    attString(QStringLiteral("Initial and Current Values - History"), QStringLiteral("Helvetica"), 14);
    newlines(4);
    // The picture is skipped without a GUI application, but the tables below come from the charts'
    // pairs and are always written. The charts must therefore be filled before this call.
    if (canDraw())
        attributedStringForImage(barA.renderImage(chartSize));
    newlines(2);
    attString(QStringLiteral("Year\t\t\t Initial\t\t\t Current"), QStringLiteral("Courier"), 12);
    newlines(2);
    for (const auto& p : barA.barPairs()) {
        attString(tableLine(p.pairLabel(), money(p.bar1Value()), money(p.bar2Value())),
                  QStringLiteral("Courier"), 12);
        newlines(1);
    }
    newlines(4);
    attString(QStringLiteral("Current and Disposed - History"), QStringLiteral("Helvetica"), 14);
    newlines(4);
    if (canDraw())
        attributedStringForImage(barB.renderImage(chartSize));
    newlines(2);
    attString(QStringLiteral("Year\t\t\t\t Current\t\t\t Disposed"), QStringLiteral("Courier"), 12);
    newlines(2);
    for (const auto& p : barB.barPairs()) {
        // Bar B holds counts as doubles, printed without decimals.
        attString(tableLine(p.pairLabel(), formatNumber("%.0f", p.bar1Value()),
                            formatNumber("%.0f", p.bar2Value())),
                  QStringLiteral("Courier"), 12);
        newlines(1);
    }
}

bool generateReport(ReportBuilder& builder, const QString& choice, const InventoryTotals& totals,
                    const NodePtr& node, DepScheduleDataSource& schedule) {
    if (choice == QLatin1String(summaryChoice)) {
        // The summary needs no node. It builds two throwaway bar charts from the whole inventory,
        // headed by the choice's own text.
        ZVBarChart barA, barB;
        clearAndRebuildBarChartA(barA, totals.all());
        clearAndRebuildBarChartB(barB, totals.all());
        builder.clearAndGenerateReportHeader(choice);
        builder.reportSummaryOfAssets(totals.all(), barA, barB);
        return true;
    }
    // A group or asset choice also needs the node's kind to match. A mismatch, missing node or
    // unknown choice returns false and leaves the document unchanged.
    if (!node)
        return false;
    if (choice == QLatin1String(groupChoice) && node->isGroup()) {
        builder.clearAndGenerateReportHeader(textOf(*node, key::itemName));
        builder.reportSelectedGroup(*node, totals.of(*node));
        return true;
    }
    if (choice == QLatin1String(assetChoice) && node->isLeaf()) {
        builder.clearAndGenerateReportHeader(textOf(*node, key::itemName));
        builder.reportSelectedAsset(*node, schedule);
        return true;
    }
    return false;
}

platform::WriteResult saveReportPdf(QTextDocument& document, const QString& path) {
    // Without a GUI application nothing is drawn and the path is not touched.
    if (!canDraw())
        return {false,
                QStringLiteral(
                    "A report can only be drawn by a program with a display or the offscreen platform.")};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // One page holding the whole report, as wide as its widest line.
        document.setPageSize(QSizeF());
        document.adjustSize();
        const QSizeF size(std::max(document.idealWidth() + 2 * document.documentMargin(), 100.0),
                          std::max(document.size().height(), 100.0));
        document.setPageSize(size);
        QPdfWriter pdf(&buffer);
        // At 72 dots per inch one document unit is one PDF point, matching the page size given in
        // points.
        pdf.setResolution(72);
        pdf.setCreator(QStringLiteral("Tallymere"));
        pdf.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        // A painter that cannot start returns before any file is written; the bytes reach the path
        // only after painting ends.
        if (!painter.begin(&pdf))
            return {false, QStringLiteral("The PDF could not be started.")};
        document.drawContents(&painter, QRectF(QPointF(0, 0), size));
        painter.end();
    }
    return platform::writeFileAtomically(path, bytes);
}

} // namespace tallymere
