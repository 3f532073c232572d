// The command line end to end, on the atlas the program ships.
#include "prayer/atlas/atlasengine.h"
#include "prayer/atlas/atlasindex.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

Result runSalatrix(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(SALATRIX_EXE), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString field(const QString& out, const QString& name) {
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(name + QLatin1Char('\t')))
            return line.mid(name.size() + 1);
    }
    return QString();
}

} // namespace

TEST(SalatrixCommandLine, ShippedAtlasHoldsRealCities) {
    QFile atlas(QStringLiteral(SALATRIX_SHIPPED_ATLAS_DIR "/Salatrix Main Atlas"));
    ASSERT_TRUE(atlas.open(QIODevice::ReadOnly));
    const qint64 count = atlas.size() / 100;
    EXPECT_GT(count, 100000);
    QFile index(QStringLiteral(SALATRIX_SHIPPED_ATLAS_DIR "/Salatrix Main Atlas.indx"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_TRUE(salatrix::decodeAtlasIndexes(index.readAll(), static_cast<std::uint32_t>(count)).has_value());
}

TEST(SalatrixCommandLine, FindListsCitiesInAtlasOrder) {
    const Result r = runSalatrix({QStringLiteral("find"), QStringLiteral("new")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto york =
        lines.indexOf(QRegularExpression(QStringLiteral("^New York City\tUnited States\t40\\.7.*")));
    const auto castle = lines.indexOf(QRegularExpression(QStringLiteral("^Newcastle\tAustralia\t.*")));
    EXPECT_GE(york, 0);
    EXPECT_GT(castle, york);
    for (const QString& l : lines)
        EXPECT_TRUE(l.startsWith(QLatin1String("New"), Qt::CaseInsensitive)) << l.toStdString();
    // Names keep their accents through Mac Roman, and a query need not type them.
    const Result zurich = runSalatrix({QStringLiteral("find"), QStringLiteral("zuri")});
    EXPECT_TRUE(zurich.out.contains(QStringLiteral("Zürich\tSwitzerland\t47.3")));
    const Result upper = runSalatrix({QStringLiteral("find"), QStringLiteral("NEW")});
    EXPECT_EQ(upper.out, r.out);
    const Result byCountry = runSalatrix(
        {QStringLiteral("find"), QStringLiteral("new z"), QStringLiteral("--by"), QStringLiteral("country")});
    EXPECT_TRUE(byCountry.out.contains(QStringLiteral("Auckland\tNew Zealand")));
    EXPECT_FALSE(byCountry.out.contains(QStringLiteral("Australia")));
}

TEST(SalatrixCommandLine, LondonInSummerKeepsBritishSummerTime) {
    const Result r = runSalatrix({QStringLiteral("times"), QStringLiteral("London"), QStringLiteral("--date"),
                                  QStringLiteral("2026-07-01")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(field(r.out, QStringLiteral("City")), QStringLiteral("London, United Kingdom"));
    EXPECT_EQ(field(r.out, QStringLiteral("Time zone")), QStringLiteral("GMT+1:00 (daylight saving time)"));
    // Sunrise in London on 1 July is 04:4x by the summer clock, noon a little after 13:00.
    EXPECT_TRUE(field(r.out, QStringLiteral("Shuruq")).startsWith(QLatin1String("04:4")));
    EXPECT_TRUE(field(r.out, QStringLiteral("Zohr")).startsWith(QLatin1String("13:0")));
    EXPECT_EQ(field(r.out, QStringLiteral("Qibla")), QStringLiteral("119\u00B0"));
    const Result winter = runSalatrix({QStringLiteral("times"), QStringLiteral("London"),
                                       QStringLiteral("--date"), QStringLiteral("2026-01-15")});
    EXPECT_EQ(field(winter.out, QStringLiteral("Time zone")), QStringLiteral("GMT+0:00"));
}

TEST(SalatrixCommandLine, MeccaExampleUnderEachRule) {
    const QStringList place = {
        QStringLiteral("times"), QStringLiteral("--lat"),      QStringLiteral("21.4233333"),
        QStringLiteral("--lon"), QStringLiteral("39.8233333"), QStringLiteral("--gmt-offset"),
        QStringLiteral("3"),     QStringLiteral("--date"),     QStringLiteral("2005-03-21")};
    const Result r = runSalatrix(place + QStringList{QStringLiteral("--fajr-isha"), QStringLiteral("15"),
                                                     QStringLiteral("--asr"), QStringLiteral("1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral(
        "Fajr\t05:23\nShuruq\t06:24\nZohr\t12:28\nAsr\t15:53\nMaghrib\t18:32\nIsha\t19:33\n")));
    const Result r18 = runSalatrix(place + QStringList{QStringLiteral("--fajr-isha"), QStringLiteral("18")});
    EXPECT_EQ(field(r18.out, QStringLiteral("Fajr")), QStringLiteral("05:10"));
    EXPECT_EQ(field(r18.out, QStringLiteral("Isha")), QStringLiteral("19:46"));
    const Result asr2 = runSalatrix(place + QStringList{QStringLiteral("--asr"), QStringLiteral("2")});
    EXPECT_EQ(field(asr2.out, QStringLiteral("Asr")), QStringLiteral("16:50"));
    const Result shifted = runSalatrix(place + QStringList{QStringLiteral("--shift"), QStringLiteral("0")});
    EXPECT_EQ(field(shifted.out, QStringLiteral("Islamic date")), QStringLiteral("10 Safar 1426"));
}

TEST(SalatrixCommandLine, QiblaOfThreeCities) {
    struct Case {
        const char* city;
        const char* country;
        double direction;
    };
    for (const Case& c : {Case{"London", "United Kingdom", 119.0}, Case{"New York City", "", 58.5},
                          Case{"Sydney", "Australia", 277.5}}) {
        QStringList args = {QStringLiteral("qibla"), QString::fromUtf8(c.city)};
        if (*c.country)
            args << QStringLiteral("--country") << QString::fromUtf8(c.country);
        const Result r = runSalatrix(args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_NEAR(field(r.out, QStringLiteral("Qibla")).chopped(1).toDouble(), c.direction, 0.15) << c.city;
    }
    const Result miles = runSalatrix(
        {QStringLiteral("qibla"), QStringLiteral("London"), QStringLiteral("--unit"), QStringLiteral("mi")});
    EXPECT_TRUE(field(miles.out, QStringLiteral("Distance")).endsWith(QLatin1String(" mi")));
}

TEST(SalatrixCommandLine, CalendarConversions) {
    Result r = runSalatrix({QStringLiteral("hijri"), QStringLiteral("2005-03-21"), QStringLiteral("--shift"),
                            QStringLiteral("0")});
    EXPECT_EQ(r.out, QStringLiteral("1426-02-10\t10 Safar 1426\n"));
    r = runSalatrix({QStringLiteral("hijri"), QStringLiteral("2005-03-21"), QStringLiteral("--shift"),
                     QStringLiteral("2")});
    EXPECT_EQ(r.out, QStringLiteral("1426-02-12\t12 Safar 1426\n"));
    r = runSalatrix({QStringLiteral("gregorian"), QStringLiteral("1426-02-12"), QStringLiteral("--shift"),
                     QStringLiteral("2")});
    EXPECT_EQ(r.out, QStringLiteral("2005-03-21\t21 March 2005\n"));
    // Before 1582 the conversion answers in the Julian calendar: the epoch is 16 July 622.
    r = runSalatrix({QStringLiteral("gregorian"), QStringLiteral("0001-01-01"), QStringLiteral("--shift"),
                     QStringLiteral("0")});
    EXPECT_EQ(r.out, QStringLiteral("0622-07-16\t16 July 622\n"));
    EXPECT_EQ(runSalatrix({QStringLiteral("hijri"), QStringLiteral("2005-02-30")}).code, 1);
    EXPECT_EQ(runSalatrix({QStringLiteral("gregorian"), QStringLiteral("1426-02-30")}).code, 1);
    EXPECT_EQ(runSalatrix({QStringLiteral("hijri"), QStringLiteral("2005-03-21"), QStringLiteral("--bogus"),
                           QStringLiteral("1")})
                  .code,
              2);
}

TEST(SalatrixCommandLine, MonthTableExportAndErrors) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/feb.txt");
    const Result r =
        runSalatrix({QStringLiteral("month"), QStringLiteral("Mecca"), QStringLiteral("2024-02"),
                     QStringLiteral("--country"), QStringLiteral("Saudi"), QStringLiteral("--output"), path});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines[0], "Mecca, Saudi Arabia");
    EXPECT_EQ(lines.size(), 4 + 29 + 1);
    EXPECT_TRUE(lines[4].startsWith("1 February,"));
    EXPECT_EQ(runSalatrix({QStringLiteral("times"), QStringLiteral("Nowhere-at-all")}).code, 1);
    EXPECT_EQ(runSalatrix({QStringLiteral("times"), QStringLiteral("London"), QStringLiteral("--date"),
                           QStringLiteral("2026-13-01")})
                  .code,
              1);
    EXPECT_EQ(
        runSalatrix({QStringLiteral("month"), QStringLiteral("London"), QStringLiteral("2026-1x")}).code, 1);
    EXPECT_EQ(runSalatrix({QStringLiteral("times")}).code, 2);
}

TEST(SalatrixCommandLine, PlaceOutsideTheAtlasWithItsOwnRules) {
    // Halifax-like rules: the second Sunday of March to the first Sunday of November.
    const QStringList place = {
        QStringLiteral("times"),     QStringLiteral("--lat"),       QStringLiteral("44.65"),
        QStringLiteral("--lon"),     QStringLiteral("-63.57"),      QStringLiteral("--gmt-offset"),
        QStringLiteral("-4"),        QStringLiteral("--dst-start"), QStringLiteral("M3.2.0"),
        QStringLiteral("--dst-end"), QStringLiteral("M11.1.0")};
    const Result summer =
        runSalatrix(place + QStringList{QStringLiteral("--date"), QStringLiteral("2026-07-01")});
    ASSERT_EQ(summer.code, 0) << summer.err.toStdString();
    EXPECT_EQ(field(summer.out, QStringLiteral("Time zone")),
              QStringLiteral("GMT-3:00 (daylight saving time)"));
    const Result winter =
        runSalatrix(place + QStringList{QStringLiteral("--date"), QStringLiteral("2026-03-07")});
    EXPECT_EQ(field(winter.out, QStringLiteral("Time zone")), QStringLiteral("GMT-4:00"));
    EXPECT_EQ(runSalatrix(place.mid(0, 9) + QStringList{QStringLiteral("M3.2.0")}).code,
              2); // start without end
}
