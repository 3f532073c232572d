/*
 * Renders the real chart classes through Qt painting and checks the results: pixels of pie and
 * axis charts, the bytes of PNG, TIFF and PDF files, file contents and messages after a failed
 * write, and the save panel and alerts through the platform fakes. main starts a QGuiApplication
 * on the offscreen platform before any test runs, because drawing needs fonts. tiffCompression
 * reads the compression tag straight from file bytes, and pixelAt maps chart coordinates with y
 * pointing up onto image rows.
 */
#include "coreframe/zvcharts.h"

#include "platform/fakes/fakes.h"
#include "platform/fakes/faults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

namespace {

// The TIFF compression tag (259) of the first image directory, or -1.
int tiffCompression(const QByteArray& tiff) {
    // A TIFF header is 8 bytes: a two-byte byte-order mark, a two-byte magic number, then a
    // four-byte offset to the first directory.
    if (tiff.size() < 8)
        return -1;
    // Any byte-order mark other than the little-endian one is read as big-endian.
    const bool little = tiff.startsWith("II");
    auto u16 = [&](qsizetype at) -> quint32 {
        const auto* p = reinterpret_cast<const uchar*>(tiff.constData() + at);
        return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    };
    auto u32 = [&](qsizetype at) -> quint32 {
        const auto* p = reinterpret_cast<const uchar*>(tiff.constData() + at);
        return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    };
    const qsizetype ifd = u32(4);
    // The two-byte entry count must lie inside the data before it is read.
    if (ifd + 2 > tiff.size())
        return -1;
    const quint32 entries = u16(ifd);
    for (quint32 i = 0; i < entries; ++i) {
        // Entries are 12 bytes each after the count: tag, type, count, then a four-byte value
        // field.
        const qsizetype e = ifd + 2 + 12 * i;
        if (e + 12 > tiff.size())
            return -1;
        if (u16(e) == 259)
            return static_cast<int>(u16(e + 8));
    }
    return -1;
}

// Shares of 0.6, 0.3 and 0.1 give the angles 0–216, 216–324 and 324–360.
ZVPieChart samplePie() {
    ZVPieChart pie;
    pie.setChartTitle("Payment Breakdown");
    pie.addWedgeWithColor(QColor::fromRgbF(0.8f, 0.1f, 0.1f), 0.6, "Principal");
    pie.addWedgeWithColor(QColor::fromRgbF(0.1f, 0.2f, 0.8f), 0.3, "Interest");
    pie.addWedgeWithColor(QColor::fromRgbF(0.1f, 0.6f, 0.2f), 0.1, "Insurance");
    return pie;
}

// A pixel given in the chart's own lower-left coordinates.
QColor pixelAt(const QImage& img, double x, double y) {
    // Image rows count down from the top, so chart y 0 becomes the last row.
    return img.pixelColor(static_cast<int>(x), img.height() - 1 - static_cast<int>(y));
}

} // namespace

TEST(ChartRendering, ThePluginsAreThere) {
    // The TIFF checks further on need the tiff plugin and its compression option; this test fails
    // first if they are absent.
    EXPECT_TRUE(QImageWriter::supportedImageFormats().contains("tiff"));
    QImageWriter writer;
    writer.setFormat("tiff");
    EXPECT_TRUE(writer.supportsOption(QImageIOHandler::CompressionRatio));
}

TEST(ChartRendering, PieImageShowsWedgesOnATransparentGround) {
    ZVPieChart pie = samplePie();
    // Rendering also stores each wedge's angles and the label font on the chart, which the next
    // lines read back.
    const QImage img = pie.renderImage(QSizeF(400, 300));
    ASSERT_EQ(img.size(), QSize(400, 300));
    // The drawing stored the angles: 0-216, 216-324, 324-360.
    EXPECT_NEAR(pie.wedges()[1].startAngle(), 216, 1e-9);
    EXPECT_NEAR(pie.wedges()[2].endAngle(), 360, 1e-9);
    EXPECT_NEAR(pie.labelFont().pointSizeF(), 15, 0.01);

    const QPointF c(100, 150);
    // Samples 30 pixels from the centre, well inside the radius of 90; colours are compared by
    // name, so alpha does not take part.
    auto inside = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return pixelAt(img, c.x() + 30 * std::cos(a), c.y() + 30 * std::sin(a));
    };
    // Counter-clockwise from the positive x axis, y up.
    EXPECT_EQ(inside(100).name(), QColor::fromRgbF(0.8f, 0.1f, 0.1f).name());
    EXPECT_EQ(inside(270).name(), QColor::fromRgbF(0.1f, 0.2f, 0.8f).name());
    EXPECT_EQ(inside(340).name(), QColor::fromRgbF(0.1f, 0.6f, 0.2f).name());
    EXPECT_EQ(pixelAt(img, 2, 2).alpha(), 0); // not opaque where nothing is drawn
    EXPECT_EQ(pixelAt(img, 398, 298).alpha(), 0);
    // The legend's top swatch (first wedge) in the right half.
    EXPECT_EQ(pixelAt(img, 204 + 7, 250).name(), QColor::fromRgbF(0.8f, 0.1f, 0.1f).name());
    // The picture keeps the view's bounds.
    EXPECT_EQ(pie.image(QSizeF(400, 300)).boundingRect(), QRect(0, 0, 400, 300));
}

TEST(ChartRendering, FilesInEveryFormat) {
    QTemporaryDir dir;
    ZVPieChart pie = samplePie();
    QString error;

    const QString png = dir.filePath("pieA.png");
    ASSERT_TRUE(pie.writeImageFile(png, QSizeF(400, 300), &error)) << error.toStdString();
    QImageReader pngReader(png);
    // The reader takes the format from the contents, so this shows that PNG bytes were written.
    EXPECT_EQ(pngReader.format(), "png");
    EXPECT_EQ(pngReader.read().size(), QSize(400, 300));

    const QString tiff = dir.filePath("pie.tiff");
    ASSERT_TRUE(pie.writeImageFile(tiff, QSizeF(400, 300), &error)) << error.toStdString();
    QFile tf(tiff);
    ASSERT_TRUE(tf.open(QIODevice::ReadOnly));
    const QByteArray tiffBytes = tf.readAll();
    EXPECT_EQ(tiffCompression(tiffBytes), 5); // LZW
    EXPECT_EQ(QImage::fromData(tiffBytes, "tiff").size(), QSize(400, 300));

    const QString pdf = dir.filePath("pie.pdf");
    ASSERT_TRUE(pie.writeImageFile(pdf, QSizeF(400, 300), &error)) << error.toStdString();
    QFile pf(pdf);
    ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
    const QByteArray pdfBytes = pf.readAll();
    EXPECT_TRUE(pdfBytes.startsWith("%PDF"));
    // The page size in points equals the requested 400 by 300.
    const qsizetype box = pdfBytes.indexOf("/MediaBox");
    ASSERT_GE(box, 0);
    EXPECT_TRUE(pdfBytes.mid(box, 40).contains("[0 0 400.000000 300.000000]"))
        << pdfBytes.mid(box, 40).toStdString();

    // An unknown extension fails without leaving a file; a missing directory fails with a message.
    EXPECT_FALSE(pie.writeImageFile(dir.filePath("pie.bmpx"), QSizeF(400, 300), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("pie.bmpx")));
    EXPECT_FALSE(pie.writeImageFile(dir.filePath("missing/pie.png"), QSizeF(400, 300), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ChartRendering, AFailedWriteKeepsTheEarlierPictureAndSaysWhy) {
    QTemporaryDir dir;
    ZVPieChart pie = samplePie();
    QString error;
    // Each format is first written successfully, so that an earlier picture exists to be kept.
    for (const char* name : {"pie.png", "pie.tiff", "pie.pdf"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        ASSERT_TRUE(pie.writeImageFile(path, QSizeF(400, 300), &error)) << error.toStdString();
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray earlier = before.readAll();
        before.close();
        bool written = true;
        {
            // The limit holds only inside this block, so reading back afterwards is not affected
            // by it.
            platform::fakes::FileSizeLimit limit(256); // binds root as well
            written = pie.writeImageFile(path, QSizeF(400, 300), &error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error.toStdString(), "Could not write \"" + path.toStdString() + "\": File too large");
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        // The earlier file is unchanged, byte for byte.
        EXPECT_EQ(after.readAll(), earlier);
    }
}

TEST(ChartRendering, SaveToDiskAsksForATiffFile) {
    platform::fakes::ScopedFakes fakes;
    QTemporaryDir dir;
    ZVPieChart pie = samplePie();

    // The faked panel answers with a name that has no extension, and the chart writes chosen.tiff.
    fakes.panels.answers.push_back(dir.filePath("chosen"));
    ASSERT_TRUE(pie.saveChartToDisk(QSizeF(400, 300)));
    ASSERT_EQ(fakes.panels.shown.size(), 1u);
    EXPECT_EQ(fakes.panels.shown[0].suggestedName, "Pie Chart");
    EXPECT_EQ(fakes.panels.shown[0].directory, QDir::homePath());
    EXPECT_EQ(fakes.panels.shown[0].fileTypes, QStringList{"tiff"});
    QFile saved(dir.filePath("chosen.tiff"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(tiffCompression(saved.readAll()), 5);

    ZVBarChart bar;
    bar.addBarPairWithLabel("2023", 12345, 800);
    // A cancelled panel returns false and raises no alert.
    fakes.panels.answers.push_back(std::nullopt); // cancelled
    EXPECT_FALSE(bar.saveChartToDisk(QSizeF(570, 242)));
    EXPECT_EQ(fakes.panels.shown.back().suggestedName, "Bar Chart");
    EXPECT_TRUE(fakes.alerts.shown.empty());

    // A write that fails is reported, not passed over.
    fakes.panels.answers.push_back(dir.filePath("no/such/folder/bars.tiff"));
    EXPECT_FALSE(bar.saveChartToDisk(QSizeF(570, 242)));
    ASSERT_EQ(fakes.alerts.shown.size(), 1u);
    EXPECT_TRUE(fakes.alerts.shown[0].message.contains("bars.tiff"));
}

TEST(ChartRendering, AxisChartsResetTheirLabelAreasAndDraw) {
    ZVBarChart bar;
    // Rendering overwrites these: the label areas come back as 70 and 20.
    bar.setYLabelAreaWidth(5);
    bar.setXLabelAreaHeight(5);
    bar.addBarPairWithLabel("2023", 12345, 800);
    const QImage bars = bar.renderImage(QSizeF(570, 242));
    EXPECT_EQ(bar.yLabelAreaWidth(), 70);
    EXPECT_EQ(bar.xLabelAreaHeight(), 20);
    // Inside bar 1 (x 75 to 320, up to about 143) in bar1Color over transparency.
    const QColor inBar = pixelAt(bars, 200, 60);
    EXPECT_EQ(inBar.alpha(), qRound(0.6 * 255));
    EXPECT_EQ(pixelAt(bars, 200, 200).alpha(), 0); // above the bar, between grid lines

    ZVLineChart lines;
    // An empty line chart leaves that pixel transparent.
    EXPECT_EQ(lines.renderImage(QSizeF(370, 242)).pixelColor(100, 100).alpha(), 0);
    lines.addLineWithLabel("x", {0, 50, 100}, Qt::red);
    const QImage drawn = lines.renderImage(QSizeF(370, 242));
    EXPECT_EQ(lines.yLabelAreaWidth(), 70);
    // The points lie at (70, 20) and (170, 120), so (120, 70) is on the segment between them.
    EXPECT_EQ(pixelAt(drawn, 120, 70).red(), 255); // halfway between the first two points
    lines.removeAllChartLines();
    EXPECT_TRUE(lines.chartLines().empty());

    ZVYearValueLineChart dated;
    dated.setDrawBackground(true);
    dated.setBackColor(Qt::yellow);
    dated.addLineWithLabel(
        "v", {10, -35, 60, 90},
        {platform::CalendarDate::fromLocal(2020, 1, 1), platform::CalendarDate::fromLocal(2021, 1, 1),
         platform::CalendarDate::fromLocal(2021, 6, 1), platform::CalendarDate::fromLocal(2023, 1, 1)},
        Qt::blue);
    const QImage datedImage = dated.renderImage(QSizeF(470, 242));
    // Near the top-right corner, outside the plot, only the yellow background shows.
    EXPECT_EQ(pixelAt(datedImage, 460, 5).name(), QColor(Qt::yellow).name());
}

int main(int argc, char** argv) {
    // The offscreen platform lets the GUI application start without a display; it has to be set
    // before the application is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
