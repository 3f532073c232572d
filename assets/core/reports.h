// The inventory's read-only views without their widgets: the asset, group and summary reports as
// a styled document (title, section and value lines in their fonts, inline pictures) that can be
// saved as PDF, the data of the two pie charts and two bar charts, and the enabling of the report
// choices by the outline's selection.
#pragma once

#include "assets/core/depreciation.h"
#include "assets/core/totals.h"
#include "coreframe/zvchartrecords.h"
#include "platform/atomicfile.h"

#include <QTextDocument>
#include <memory>

class ZVPieChart;
class ZVBarChart;

namespace tallymere {

// --- Report choices --------------------------------------------------------------------------
inline constexpr const char* summaryChoice = "Summary of Assets";
inline constexpr const char* groupChoice = "Selected Group";
inline constexpr const char* assetChoice = "Selected Asset";

struct ReportChoices {
    QString shown = QString::fromLatin1(summaryChoice);
    bool groupEnabled = false;
    bool assetEnabled = false;
    bool operator==(const ReportChoices&) const = default;
};
// updateReportSelection: the choices after the selection changed.
ReportChoices updateReportSelection(ReportChoices choices, const Nodes& selected);

// --- Lines -----------------------------------------------------------------------------------
// The value line: the label padded or cut to 45 characters, the value cut to 30 and right-aligned
// in 30 columns, then a newline.
QString reportHeading(const QString& label, const QString& value);
// The table line: the label in 5 columns, each value right-aligned in 20 (no newline).
QString tableLine(const QString& label, const QString& first, const QString& second);

// --- Charts ----------------------------------------------------------------------------------
// The charts of the whole inventory come from its totals (InventoryTotals::all()).
// The chart colours C1 to C6 (alpha 0.6).
QColor chartColor(int n);
std::vector<ZVPieChartWedge> pieChartAWedges(const GroupTotals& totals);
std::vector<ZVPieChartWedge> pieChartBWedges(const GroupTotals& totals);
// Five pairs, from four years before the clock's year to it.
std::vector<ZVBarChartBarPair> barChartAPairs(const GroupTotals& totals);
std::vector<ZVBarChartBarPair> barChartBPairs(const GroupTotals& totals);
// Fills the four charts, with their titles and series labels.
void clearAndRebuildPieChartA(ZVPieChart& chart, const GroupTotals& totals);
void clearAndRebuildPieChartB(ZVPieChart& chart, const GroupTotals& totals);
void clearAndRebuildBarChartA(ZVBarChart& chart, const GroupTotals& totals);
void clearAndRebuildBarChartB(ZVBarChart& chart, const GroupTotals& totals);

// --- Reports ---------------------------------------------------------------------------------
// Builds a report into a styled document and, beside it, its plain text (pictures left out).
class ReportBuilder {
public:
    // Dates are shown in dateFormat (the preference "FieldDateFormat").
    explicit ReportBuilder(QString dateFormat);
    ~ReportBuilder();

    QTextDocument& document() { return *document_; }
    const QString& plainText() const { return plain_; }

    void clearAndGenerateReportHeader(const QString& title);
    void reportSelectedAsset(ZVNode& asset, DepScheduleDataSource& schedule);
    void reportSelectedGroup(const ZVNode& group, const GroupTotals& totals);
    // The history tables come from the pairs the bar charts hold; their pictures are drawn into
    // the report.
    void reportSummaryOfAssets(const GroupTotals& totals, ZVBarChart& barChartA, ZVBarChart& barChartB);

    // attString:fontName:fontSize:, the value line, a section title, newlines, a picture.
    void attString(const QString& text, const QString& fontName, int fontSize);
    void valueLine(const QString& label, const QString& value);
    void sectionTitle(const QString& title);
    void newlines(int count);
    void attributedStringForImage(const QImage& image);

private:
    QString dateFormat_;
    std::unique_ptr<QTextDocument> document_;
    QString plain_;
    int images_ = 0;
    void totalsSection(const GroupTotals& totals, const char* assetsLabel, int newlinesAfter);
    void fieldTotals(const GroupTotals& totals, int newlinesAfter);
};

// Generates the report a choice names ("Summary of Assets", "Selected Group", "Selected Asset")
// for the node; nothing for a choice that needs a node when there is none.
bool generateReport(ReportBuilder& builder, const QString& choice, const InventoryTotals& totals,
                    const NodePtr& node, DepScheduleDataSource& schedule);

// The whole report as one PDF page, written atomically.
platform::WriteResult saveReportPdf(QTextDocument& document, const QString& path);

} // namespace tallymere
