/*
 * Checks the pure layout functions that turn chart data and a view size into numbers and a flat,
 * ordered list of drawing Items, without painting anything. Each test builds a layout, reads its
 * computed fields (centre, radius, scale top, grid, bar and point positions), then filters the
 * Items by kind with itemsOf, so an item's place in the filtered list reflects drawing order.
 * Coordinates have y pointing up from the lower-left corner, so a larger y is higher in the
 * picture. The last test shows the drawing chart classes refusing to render when no
 * QGuiApplication exists.
 */
#include "coreframe/zvchartgeometry.h"
#include "coreframe/zvcharts.h"

#include "platform/fakes/fakes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zvchart;

namespace {

// Tolerance for values the layout reaches by plain arithmetic; checks that pass through
// trigonometry or a rounded π use looser bounds.
constexpr double eps = 1e-9;

// Compares each coordinate on its own within an absolute tolerance, so a failure in x and one in y
// are reported separately.
void expectPoint(QPointF actual, double x, double y, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.x(), x, tolerance);
    EXPECT_NEAR(actual.y(), y, tolerance);
}

// Returns pointers into the given list in their original order; they stay valid only while that
// list lives, which holds here because each layout outlives its checks.
std::vector<const Item*> itemsOf(const Items& items, Item::Kind kind) {
    std::vector<const Item*> out;
    for (const auto& i : items)
        if (i.kind == kind)
            out.push_back(&i);
    return out;
}

// Mid-January keeps each date well inside its year, so only the year matters to the tests that use
// it.
platform::CalendarDate jan(int year) {
    return platform::CalendarDate::fromLocal(year, 1, 15);
}

} // namespace

// Each pair is an input and its expected top: 12345 has leading power 10000 and goes up to 20000,
// 101 to 200 and 0.3 to 0.4, while exact multiples such as 1000 and 7 stay as they are, and zero
// or negative inputs give 0.
TEST(ChartScale, TopIsTheNextMultipleOfTheLeadingPower) {
    const std::vector<std::pair<double, double>> cases = {
        {12345, 20000}, {1000, 1000}, {95, 100}, {0, 0}, {-5, 0}, {100, 100}, {101, 200}, {7, 7}, {0.3, 0.4}};
    for (const auto& [m, top] : cases)
        EXPECT_NEAR(scaleTop(m), top, 1e-6) << m;
    // A NaN maximum also yields 0.
    EXPECT_EQ(scaleTop(std::nan("")), 0);
}

TEST(PieLayout, TwoHalves) {
    std::vector<ZVPieChartWedge> wedges = {{Qt::red, 0.5, "A"}, {Qt::blue, 0.5, "B"}};
    // Two equal wedges in a 400 by 300 view put the pie in the left half, centred at (100, 150),
    // with radius 90 and label font size 15.
    const PieLayout l = pieLayout(wedges, QSizeF(400, 300), false, Qt::white, "Chart");
    expectPoint(l.center, 100, 150);
    EXPECT_NEAR(l.radius, 90, eps);
    EXPECT_NEAR(l.fontSize, 15, eps);
    ASSERT_EQ(l.wedges.size(), 2u);
    EXPECT_NEAR(l.wedges[0].startAngle, 0, eps);
    EXPECT_NEAR(l.wedges[0].endAngle, 180, eps);
    EXPECT_NEAR(l.wedges[1].startAngle, 180, eps);
    EXPECT_NEAR(l.wedges[1].endAngle, 360, eps);
    // "50%" with its anchor 0.6 r from the centre towards 90 and 270 degrees (k = 1).
    EXPECT_EQ(l.wedges[0].label, QString("50%"));
    // 0.6 × 90 = 54, and wedge 0 has its middle at 90 degrees, so the anchor is (100, 204); it
    // then moves left by f = 15 and down by f / 2 = 7.5.
    expectPoint(l.wedges[0].labelAt, 100 - 15, 150 + 54 - 7.5, 1e-4);
    // Wedge 1 has its middle at 270 degrees, so its anchor lies 54 below the centre.
    expectPoint(l.wedges[1].labelAt, 100 - 15, 150 - 54 - 7.5, 1e-4);

    // Legend: first wedge in the top row; swatch side min(R/2, f) = 15.
    const auto rects = itemsOf(l.items, Item::Kind::FillRect);
    ASSERT_EQ(rects.size(), 2u); // no background without showBackColor
    // The blue swatch of the last wedge comes first at y 67.5, below the red one at 217.5, so with
    // y pointing up the first wedge is on top; each is centred on its row by subtracting half its
    // side.
    EXPECT_EQ(rects[0]->color, QColor(Qt::blue));
    EXPECT_EQ(rects[0]->rect, QRectF(204, 75 - 7.5, 15, 15));
    EXPECT_EQ(rects[1]->color, QColor(Qt::red));
    EXPECT_EQ(rects[1]->rect, QRectF(204, 150 + 75 - 7.5, 15, 15));
    // The shadow disc first, then the wedges.
    const auto sectors = itemsOf(l.items, Item::Kind::Sector);
    ASSERT_EQ(sectors.size(), 3u);
    // The shadow disc is 2 % larger than the pie, 90 × 1.02 = 91.8, and covers the full circle.
    EXPECT_NEAR(sectors[0]->radius, 91.8, 1e-9);
    EXPECT_EQ(sectors[0]->endAngle, 360);
    EXPECT_EQ(sectors[0]->color, pieShadowColor());
    // Each percentage twice: shadow one point right and down, then white.
    const auto texts = itemsOf(l.items, Item::Kind::Text);
    // Four of the six texts are the two percentages, each drawn twice; indexes 2 and 3 are wedge
    // 0's shadow copy and its white copy.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[2]->color, pieShadowColor());
    // With y pointing up, one point down means y − 1.
    expectPoint(texts[2]->p1, l.wedges[0].labelAt.x() + 1, l.wedges[0].labelAt.y() - 1);
    EXPECT_EQ(texts[3]->color, QColor(Qt::white));
}

TEST(PieLayout, SmallWholeAndEmpty) {
    {
        std::vector<ZVPieChartWedge> wedges = {
            {Qt::red, 0.04, "tiny"}, {Qt::blue, 0.08, "small"}, {Qt::green, 0.88, "rest"}};
        const PieLayout l = pieLayout(wedges, QSizeF(400, 300), true, Qt::yellow, "Chart");
        // The 4 % wedge gets no label at all, while the 8 % one still gets one.
        EXPECT_FALSE(l.wedges[0].label.has_value());
        ASSERT_TRUE(l.wedges[1].label.has_value());
        EXPECT_EQ(*l.wedges[1].label, "8%");
        // Below 10 %: the label moves left by 0.67 f only.
        const double a = (l.wedges[1].startAngle + l.wedges[1].endAngle) / 2 * 3.1415927 / 180;
        // The anchor is 54 out along that angle, then moves left by 0.67 × 15 = 10.05 instead of
        // the full 15.
        expectPoint(l.wedges[1].labelAt, 100 + 54 * std::cos(a) - 0.67 * 15, 150 + 54 * std::sin(a) - 7.5,
                    1e-4);
        EXPECT_EQ(*l.wedges[2].label, "88%");
        const auto rects = itemsOf(l.items, Item::Kind::FillRect);
        // The background is the first FillRect and covers only the pie's half, 200 by 300.
        EXPECT_EQ(rects.front()->rect, QRectF(0, 0, 200, 300));
        EXPECT_EQ(rects.front()->color, QColor(Qt::yellow));
    }
    {
        std::vector<ZVPieChartWedge> wedges = {{Qt::red, 1.0, "all"}};
        const PieLayout l = pieLayout(wedges, QSizeF(400, 300), false, Qt::white, "Chart");
        EXPECT_EQ(*l.wedges[0].label, "100%");
        // A whole pie gets no 0.6 r offset: the anchor is the centre itself, moved only by f and f
        // / 2.
        expectPoint(l.wedges[0].labelAt, 100 - 15, 150 - 7.5);
    }
    {
        // With no wedges the background is dropped even though it was requested, and a placeholder
        // is drawn.
        const PieLayout l = pieLayout({}, QSizeF(400, 300), true, Qt::yellow, "Payment Breakdown");
        EXPECT_TRUE(itemsOf(l.items, Item::Kind::FillRect).empty()); // no background when empty
        const auto sectors = itemsOf(l.items, Item::Kind::Sector);
        ASSERT_EQ(sectors.size(), 1u);
        EXPECT_EQ(sectors[0]->startAngle, 0);
        EXPECT_EQ(sectors[0]->endAngle, 270);
        const auto texts = itemsOf(l.items, Item::Kind::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->text, "Payment Breakdown");
        // The title is centred on the whole view at (200, 150), not on the pie half, at twice the
        // usual label size, in the shadow colour.
        expectPoint(texts[0]->p1, 200, 150);
        EXPECT_NEAR(texts[0]->fontSize, 30, eps);
        EXPECT_EQ(texts[0]->color, pieShadowColor());
    }
}

TEST(BarLayout, ScaleGridAndBars) {
    std::vector<ZVBarChartBarPair> pairs = {{"2023", 12345, 800}};
    // One pair in a 570 by 242 view gives a 500 by 200 plot whose top is scaleTop(12345) = 20000.
    const BarLayout l = barLayout(pairs, QSizeF(570, 242), Qt::red, Qt::blue, "Cost", "Value");
    EXPECT_EQ(l.top, 20000);
    EXPECT_EQ(l.plotWidth, 500);
    EXPECT_EQ(l.plotHeight, 200);
    // Four labels in steps of top / 4, right-aligned in twelve characters.
    EXPECT_EQ(l.gridLabels,
              (std::vector<QString>{"        5000", "       10000", "       15000", "       20000"}));
    // Grid lines start from the plot bottom at y 20 and rise in steps of 200 / 4 = 50.
    EXPECT_EQ(l.gridY, (std::vector<double>{70, 120, 170, 220}));
    EXPECT_NEAR(l.margin, 5, eps);
    // With one pair B = (500 − 2 × 5) / 2 = 245, and the pair label sits at 70 + 5 + 245 = 320,
    // between the two bars.
    EXPECT_NEAR(l.barWidth, 245, eps);
    ASSERT_EQ(l.pairLabelCenters.size(), 1u);
    EXPECT_NEAR(l.pairLabelCenters[0], 320, eps);
    ASSERT_EQ(l.bars.size(), 2u);
    EXPECT_NEAR(l.bars[0].left(), 75, eps);
    // Heights are value / top × plot height: 12345 gives 123.45 and 800 gives 8.
    EXPECT_NEAR(l.bars[0].height(), 12345.0 / 20000 * 200, 1e-9);
    EXPECT_NEAR(l.bars[1].left(), 320, eps);
    EXPECT_NEAR(l.bars[1].height(), 8, 1e-9);

    const auto texts = itemsOf(l.items, Item::Kind::Text);
    // Legend labels in the bar colours at H - 17.
    EXPECT_EQ(texts[0]->text, "Cost");
    // Each legend label starts 13.2 into its half of the 500-wide plot, at y 242 − 17 = 225.
    expectPoint(texts[0]->p1, 70 + 13.2, 225);
    EXPECT_EQ(texts[0]->color, QColor(Qt::red));
    expectPoint(texts[1]->p1, 70 + 250 + 13.2, 225);
    // Grid labels at (0, y - 6); the pair label centred on 320 at y = 0.
    expectPoint(texts[2]->p1, 0, 64);
    EXPECT_EQ(texts.back()->text, "2023");
    EXPECT_TRUE(texts.back()->centered);
    expectPoint(texts.back()->p1, 320, 0);
}

TEST(BarLayout, SeveralPairsEmptyAndZeroTop) {
    std::vector<ZVBarChartBarPair> three = {{"a", 1, 2}, {"b", 3, 4}, {"c", 5, 6}};
    const BarLayout l = barLayout(three, QSizeF(570, 242), Qt::red, Qt::blue, "", "");
    // B = (500 - 10 - 2 * 20) / 6 = 75; pair i starts at 75 + 20 i + 150 i.
    EXPECT_NEAR(l.barWidth, 75, eps);
    EXPECT_NEAR(l.bars[2].left(), 75 + 20 + 150, eps);
    // The label of pair 2 is its start 75 + 2 × 20 + 2 × 150 plus one bar width, which is 490.
    EXPECT_NEAR(l.pairLabelCenters[2], 75 + 40 + 300 + 75, eps);

    const BarLayout empty = barLayout({}, QSizeF(570, 242), Qt::red, Qt::blue, "", "");
    // Without pairs there are no labels, but the four grid lines are still laid out.
    EXPECT_TRUE(empty.gridLabels.empty());
    EXPECT_EQ(empty.gridY.size(), 4u);

    std::vector<ZVBarChartBarPair> zeros = {{"z", 0, -3}};
    // A zero maximum gives a top of 0, and every bar, including the negative one, gets height 0.
    const BarLayout flat = barLayout(zeros, QSizeF(570, 242), Qt::red, Qt::blue, "", "");
    EXPECT_EQ(flat.top, 0);
    for (const auto& bar : flat.bars)
        EXPECT_EQ(bar.height(), 0);
}

TEST(LineLayout, PointsStepAcrossThePlot) {
    // Without lines the layout has no Items at all.
    EXPECT_TRUE(lineLayout({}, QSizeF(370, 242)).items.empty());

    std::vector<ZVLineChartLine> lines = {{"x", {0, 50, 100}, Qt::red}};
    // The plot is 300 wide, so three points step 300 / 3 = 100 from x 70, and y is 20 + value /
    // 100 × 200.
    const LineLayout l = lineLayout(lines, QSizeF(370, 242));
    EXPECT_EQ(l.top, 100);
    ASSERT_EQ(l.lines.size(), 1u);
    ASSERT_EQ(l.lines[0].size(), 3u);
    expectPoint(l.lines[0][0], 70, 20);
    expectPoint(l.lines[0][1], 170, 120);
    expectPoint(l.lines[0][2], 270, 220);
    EXPECT_EQ(l.gridLabels.back(), "         100");

    // maxValue never drops below 0, so lines that are all negative or empty report 0.
    EXPECT_EQ(ZVLineChartLine("n", {-3, -1}, Qt::red).maxValue(), 0);
    EXPECT_EQ(ZVLineChartLine("e", {}, Qt::red).maxValue(), 0);
    EXPECT_EQ(ZVLineChartLine("p", {-3, 7, 2}, Qt::red).maxValue(), 7);
}

TEST(YearValueLayout, NegativeValuesGetARoundedBottomAndZeroLine) {
    std::vector<ZVYearValueLineChartLine> lines = {
        {"v", {10, -35, 60, 90}, {jan(2020), jan(2021), jan(2021), jan(2023)}, Qt::red}};
    // The minimum −35 pulls the bottom down to −40, so the range is 130 and the zero line lies at
    // 20 + 40 / 130 × 200, about 81.5.
    const YearValueLayout l = yearValueLayout(lines, QSizeF(470, 242), {});
    EXPECT_EQ(l.top, 90);
    EXPECT_EQ(l.bottom, -40);
    EXPECT_EQ(l.range, 130);
    ASSERT_TRUE(l.zeroLineY.has_value());
    EXPECT_NEAR(*l.zeroLineY, 20 + 40.0 / 130 * 200, 1e-9);
    EXPECT_EQ(l.divisions, 4);
    EXPECT_EQ(l.lineWidth, 2);
    // Labels from -40 upwards: -40 + int(k/4 * 130).
    EXPECT_EQ(l.gridLabels,
              (std::vector<QString>{"          -8", "          25", "          57", "          90"}));
    // −35 is 5 above the bottom, and four points across a 400-wide plot put the second at x 170.
    expectPoint(l.lines[0][1], 70 + 100, 20 + 5.0 / 130 * 200);

    // The year changes at values 1 and 3: marks at the points before them.
    EXPECT_EQ(l.yearSpan, 3);
    // The span is 2023 − 2020 = 3, and the mark font is 400 / 3 halved.
    EXPECT_NEAR(l.yearFontSize, 400.0 / 3 / 2, 1e-9);
    ASSERT_EQ(l.yearMarks[0].size(), 2u);
    // Each mark shows the last two digits of the new year, at the x of the point before the
    // change: 70 for index 0 and 270 for index 2.
    EXPECT_EQ(l.yearMarks[0][0].text, "21");
    EXPECT_NEAR(l.yearMarks[0][0].x, 70, eps);
    EXPECT_EQ(l.yearMarks[0][1].text, "23");
    EXPECT_NEAR(l.yearMarks[0][1].x, 270, eps);
    EXPECT_EQ(itemsOf(l.items, Item::Kind::SymbolPair).size(), 1u);
}

TEST(YearValueLayout, SmallRangesUseDecimalsAndOptionsApply) {
    // The fakes fix the clock, which the undated line below relies on.
    platform::fakes::ScopedFakes fakes;
    std::vector<ZVYearValueLineChartLine> lines = {{"v", {1, 8}, {jan(1998), jan(1999)}, Qt::red}};
    const YearValueLayout l =
        yearValueLayout(lines, QSizeF(470, 242), {true, true, Qt::white, Qt::black, 2, 0.5});
    EXPECT_EQ(l.top, 8);
    EXPECT_FALSE(l.zeroLineY.has_value());
    // Values 1 and 8 leave no negative part, so there is no zero line; the small range gets two
    // divisions with two-decimal labels.
    EXPECT_EQ(l.divisions, 2);
    EXPECT_EQ(l.lineWidth, 1); // at least 1
    EXPECT_EQ(l.gridLabels, (std::vector<QString>{"        4.00", "        8.00"}));
    EXPECT_EQ(l.yearMarks[0][0].text, "99");
    EXPECT_EQ(itemsOf(l.items, Item::Kind::FillRect).front()->rect, QRectF(0, 0, 470, 242));
    EXPECT_EQ(itemsOf(l.items, Item::Kind::StrokeRect).size(), 1u);

    // No lines: only the grey sketch.
    const YearValueLayout none = yearValueLayout({}, QSizeF(100, 50), {});
    EXPECT_EQ(itemsOf(none.items, Item::Kind::Polyline).size(), 1u);
    EXPECT_EQ(itemsOf(none.items, Item::Kind::Disc).size(), 4u);
    EXPECT_TRUE(itemsOf(none.items, Item::Kind::Text).empty());

    // A line without dates spans the clock's now.
    ZVYearValueLineChartLine undated("u", {-2, 3}, {}, Qt::red);
    // A line without dates takes its date from the faked clock.
    EXPECT_EQ(undated.firstDate().year(), 2024);
    EXPECT_EQ(undated.maxValue(), 3);
    EXPECT_EQ(undated.minValue(), -2);
    // minValue never rises above 0, just as maxValue never falls below it.
    EXPECT_EQ(ZVYearValueLineChartLine("p", {4}, {}, Qt::red).minValue(), 0);
}

TEST(ChartRendering, WithoutAGuiApplicationNothingIsDrawnAndTheReasonGiven) {
    // This program has no QGuiApplication: fonts are out of reach.
    ZVPieChart pie;
    pie.addWedgeWithColor(Qt::red, 1, "all");
    QString error;
    // The error names QGuiApplication even though the directory is missing too, so that check
    // comes before any write is tried.
    EXPECT_FALSE(pie.writeImageFile("/nonexistent-dir/never.png", QSizeF(400, 300), &error));
    EXPECT_TRUE(error.contains("QGuiApplication"));
    EXPECT_TRUE(pie.renderImage(QSizeF(400, 300)).isNull());
    EXPECT_TRUE(pie.tiffRepresentation(QSizeF(400, 300)).isEmpty());
}
