// The four charts without their widgets: records, fields with their accessors, and the drawing
// with QPainter. The views (coreframe/ui/zvchartviews.h) are widgets that add these; a program
// without windows (a command line writing chart pictures) uses these classes directly under a
// QGuiApplication (the offscreen platform will do).
#pragma once

#include "coreframe/zvchartgeometry.h"
#include "coreframe/zvchartrecords.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPicture>
#include <QSizeF>
#include <QString>
#include <vector>

class QPainter;
class QPaintDevice;
class QWidget;

// What every chart shares: drawing into any painter and rendering into pictures and files.
// Drawing text needs a QGuiApplication (the offscreen platform will do): without one the
// rendering calls answer an empty picture or image, or false with the reason.
class ZVChart {
public:
    virtual ~ZVChart();
    // Draws the whole chart into a surface of the given size (in points), with the painter's
    // origin at the surface's top-left corner as Qt has it. Parts not drawn stay untouched.
    virtual void draw(QPainter& painter, const QSizeF& bounds) = 0;

    // The chart as a vector picture of its bounds.
    QPicture image(const QSizeF& bounds);
    // The chart on a transparent image, one pixel per point times scale.
    QImage renderImage(const QSizeF& bounds, double scale = 1);
    // A TIFF file of the rendered chart, LZW-compressed; empty (and error set) on failure.
    QByteArray tiffRepresentation(const QSizeF& bounds, QString* error = nullptr);
    // Writes the chart by the name's ending: ".png", ".tif"/".tiff" (LZW) or ".pdf" (vector, a
    // page of the chart's size). The file is replaced atomically; false and error on failure.
    bool writeImageFile(const QString& path, const QSizeF& bounds, QString* error = nullptr);

    // Helvetica at a size in points for the device drawn on.
    static QFont helvetica(double points, const QPaintDevice* device);
    // Replays laid-out items; the painter's origin is the surface's top-left corner.
    static void paintItems(QPainter& painter, const zvchart::Items& items, const QSizeF& bounds);

protected:
    // Asks for a file through the save panel (home folder, the suggested name, type "tiff")
    // and writes the TIFF. A failed write is shown to the user. True when a file was written.
    bool saveChartToDiskNamed(const QSizeF& bounds, const QString& suggestedName, QWidget* parent);
};

class ZVPieChart : public ZVChart {
public:
    void addWedgeWithColor(const QColor& color, double percentage, const QString& label);
    void removeAllWedges() { wedges_.clear(); }
    bool saveChartToDisk(const QSizeF& bounds, QWidget* parent = nullptr);

    const std::vector<ZVPieChartWedge>& wedges() const { return wedges_; }
    void setWedges(std::vector<ZVPieChartWedge> w) { wedges_ = std::move(w); }
    const QColor& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& c) { backgroundColor_ = c; }
    bool showBackColor() const { return showBackColor_; }
    void setShowBackColor(bool b) { showBackColor_ = b; }
    // Recomputed at every drawing: Helvetica at a sixth of the pie's radius.
    const QFont& labelFont() const { return labelFont_; }
    void setLabelFont(const QFont& f) { labelFont_ = f; }
    const QString& chartTitle() const { return chartTitle_; }
    void setChartTitle(const QString& t) { chartTitle_ = t; }

    zvchart::PieLayout chartLayout(const QSizeF& bounds) const;
    // Also stores each wedge's start and end angles.
    void draw(QPainter& painter, const QSizeF& bounds) override;

private:
    std::vector<ZVPieChartWedge> wedges_;
    QColor backgroundColor_ = Qt::white;
    bool showBackColor_ = false;
    QFont labelFont_;
    QString chartTitle_ = QStringLiteral("Chart");
};

class ZVBarChart : public ZVChart {
public:
    void addBarPairWithLabel(const QString& label, double bar1Value, double bar2Value);
    void removeAllBarPairs() { barPairs_.clear(); }
    bool saveChartToDisk(const QSizeF& bounds, QWidget* parent = nullptr);

    // Reset to 70 and 20 at every drawing.
    double yLabelAreaWidth() const { return yLabelAreaWidth_; }
    void setYLabelAreaWidth(double v) { yLabelAreaWidth_ = v; }
    double xLabelAreaHeight() const { return xLabelAreaHeight_; }
    void setXLabelAreaHeight(double v) { xLabelAreaHeight_ = v; }
    const std::vector<ZVBarChartBarPair>& barPairs() const { return barPairs_; }
    void setBarPairs(std::vector<ZVBarChartBarPair> p) { barPairs_ = std::move(p); }
    const QColor& bar1Color() const { return bar1Color_; }
    void setBar1Color(const QColor& c) { bar1Color_ = c; }
    const QColor& bar2Color() const { return bar2Color_; }
    void setBar2Color(const QColor& c) { bar2Color_ = c; }
    const QString& barSet1Label() const { return barSet1Label_; }
    void setBarSet1Label(const QString& s) { barSet1Label_ = s; }
    const QString& barSet2Label() const { return barSet2Label_; }
    void setBarSet2Label(const QString& s) { barSet2Label_ = s; }

    zvchart::BarLayout chartLayout(const QSizeF& bounds) const;
    void draw(QPainter& painter, const QSizeF& bounds) override;

private:
    double yLabelAreaWidth_ = zvchart::plotX;
    double xLabelAreaHeight_ = zvchart::plotY;
    std::vector<ZVBarChartBarPair> barPairs_;
    QColor bar1Color_ = QColor::fromRgbF(0.471f, 0.31f, 0.235f, 0.6f);
    QColor bar2Color_ = QColor::fromRgbF(0.29f, 0.361f, 0.427f, 0.6f);
    QString barSet1Label_;
    QString barSet2Label_;
};

class ZVLineChart : public ZVChart {
public:
    void addLineWithLabel(const QString& label, std::vector<double> values, const QColor& lineColor);
    void removeAllChartLines() { chartLines_.clear(); }

    const std::vector<ZVLineChartLine>& chartLines() const { return chartLines_; }
    void setChartLines(std::vector<ZVLineChartLine> l) { chartLines_ = std::move(l); }
    double yLabelAreaWidth() const { return yLabelAreaWidth_; }
    void setYLabelAreaWidth(double v) { yLabelAreaWidth_ = v; }
    double xLabelAreaHeight() const { return xLabelAreaHeight_; }
    void setXLabelAreaHeight(double v) { xLabelAreaHeight_ = v; }

    zvchart::LineLayout chartLayout(const QSizeF& bounds) const;
    void draw(QPainter& painter, const QSizeF& bounds) override;

private:
    std::vector<ZVLineChartLine> chartLines_;
    double yLabelAreaWidth_ = zvchart::plotX;
    double xLabelAreaHeight_ = zvchart::plotY;
};

class ZVYearValueLineChart : public ZVChart {
public:
    void addLineWithLabel(const QString& label, std::vector<double> values,
                          std::vector<platform::CalendarDate> dates, const QColor& lineColor);
    void removeAllChartLines() { chartLines_.clear(); }

    const std::vector<ZVYearValueLineChartLine>& chartLines() const { return chartLines_; }
    void setChartLines(std::vector<ZVYearValueLineChartLine> l) { chartLines_ = std::move(l); }
    double yLabelAreaWidth() const { return yLabelAreaWidth_; }
    void setYLabelAreaWidth(double v) { yLabelAreaWidth_ = v; }
    double xLabelAreaHeight() const { return xLabelAreaHeight_; }
    void setXLabelAreaHeight(double v) { xLabelAreaHeight_ = v; }
    bool drawBackground() const { return drawBackground_; }
    void setDrawBackground(bool b) { drawBackground_ = b; }
    bool drawBorder() const { return drawBorder_; }
    void setDrawBorder(bool b) { drawBorder_ = b; }
    const QColor& backColor() const { return backColor_; }
    void setBackColor(const QColor& c) { backColor_ = c; }
    const QColor& borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& c) { borderColor_ = c; }
    // 0 means unset: 4 divisions, a line width of 2.
    int yDivisions() const { return yDivisions_; }
    void setYDivisions(int d) { yDivisions_ = d; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w) { lineWidth_ = w; }

    zvchart::YearValueLayout chartLayout(const QSizeF& bounds) const;
    void draw(QPainter& painter, const QSizeF& bounds) override;

private:
    std::vector<ZVYearValueLineChartLine> chartLines_;
    double yLabelAreaWidth_ = zvchart::plotX;
    double xLabelAreaHeight_ = zvchart::plotY;
    bool drawBackground_ = false;
    bool drawBorder_ = false;
    QColor backColor_ = Qt::white;
    QColor borderColor_ = Qt::black;
    int yDivisions_ = 0;
    double lineWidth_ = 0;
};
