// The command line end to end, on the atlas the program ships.
#include "platform/fakes/commands.h"
#include "prayer/atlas/atlasengine.h"
#include "prayer/atlas/atlasindex.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Result = platform::fakes::CommandRun;

// Runs the program; with a home folder, with its own settings and data folders there.
Result runSalatrix(const QStringList& args, const QString& home = QString()) {
    // With a home folder, HOME and both XDG folders point inside it. Settings and the user's atlas
    // copy then go there, and the real ones are left alone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!home.isEmpty()) {
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    }
    // SALATRIX_EXE names the built program, so each case runs it as a separate process.
    return platform::fakes::runProgramProcess(QStringLiteral(SALATRIX_EXE), args, env);
}

// Returns the text after "name\t" on the first such line, or an empty string when no line has that
// name.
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
    // Each atlas record is 100 bytes, so the file size divided by 100 is the city count.
    const qint64 count = atlas.size() / 100;
    EXPECT_GT(count, 100000);
    QFile index(QStringLiteral(SALATRIX_SHIPPED_ATLAS_DIR "/Salatrix Main Atlas.indx"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // The index is decoded against that record count and must be accepted as a whole.
    const auto indexes = salatrix::decodeAtlasIndexes(index.readAll(), static_cast<std::uint32_t>(count));
    ASSERT_TRUE(indexes.has_value());
    // Every city carries its time zone.
    EXPECT_GT(indexes->zoneNames.size(), 300u);
    // Expects no record to carry zone index 0.
    EXPECT_EQ(std::count(indexes->zoneOfRecord.begin(), indexes->zoneOfRecord.end(), 0), 0);
}

TEST(SalatrixCommandLine, FindListsCitiesInAtlasOrder) {
    // Each output line of find is name, country, latitude and longitude, separated by tabs.
    const Result r = runSalatrix({QStringLiteral("find"), QStringLiteral("new")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto york =
        lines.indexOf(QRegularExpression(QStringLiteral("^New York City\tUnited States\t40\\.7.*")));
    const auto castle = lines.indexOf(QRegularExpression(QStringLiteral("^Newcastle\tAustralia\t.*")));
    EXPECT_GE(york, 0);
    // Newcastle comes after New York City: the lines keep atlas order and are not sorted
    // alphabetically.
    EXPECT_GT(castle, york);
    for (const QString& l : lines)
        EXPECT_TRUE(l.startsWith(QLatin1String("New"), Qt::CaseInsensitive)) << l.toStdString();
    // Names keep their accents through Mac Roman, and a query need not type them.
    const Result zurich = runSalatrix({QStringLiteral("find"), QStringLiteral("zuri")});
    EXPECT_TRUE(zurich.out.contains(QStringLiteral("Zürich\tSwitzerland\t47.3")));
    const Result upper = runSalatrix({QStringLiteral("find"), QStringLiteral("NEW")});
    // The query "NEW" gives exactly the same output as "new".
    EXPECT_EQ(upper.out, r.out);
    const Result byCountry = runSalatrix(
        {QStringLiteral("find"), QStringLiteral("new z"), QStringLiteral("--by"), QStringLiteral("country")});
    EXPECT_TRUE(byCountry.out.contains(QStringLiteral("Auckland\tNew Zealand")));
    // By country, Australia's cities are excluded, because "Australia" does not begin with "new
    // z".
    EXPECT_FALSE(byCountry.out.contains(QStringLiteral("Australia")));
}

TEST(SalatrixCommandLine, LondonInSummerKeepsBritishSummerTime) {
    const Result r = runSalatrix({QStringLiteral("times"), QStringLiteral("London"), QStringLiteral("--date"),
                                  QStringLiteral("2026-07-01")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(field(r.out, QStringLiteral("City")), QStringLiteral("London, United Kingdom"));
    // July falls in British Summer Time, so the offset is +1:00 and is marked as daylight saving.
    EXPECT_EQ(field(r.out, QStringLiteral("Time zone")), QStringLiteral("GMT+1:00 (daylight saving time)"));
    // Sunrise in London on 1 July is 04:4x by the summer clock, noon a little after 13:00.
    EXPECT_TRUE(field(r.out, QStringLiteral("Shuruq")).startsWith(QLatin1String("04:4")));
    EXPECT_TRUE(field(r.out, QStringLiteral("Zohr")).startsWith(QLatin1String("13:0")));
    // The qibla prints here as whole degrees, with no decimal.
    EXPECT_EQ(field(r.out, QStringLiteral("Qibla")), QStringLiteral("119\u00B0"));
    const Result winter = runSalatrix({QStringLiteral("times"), QStringLiteral("London"),
                                       QStringLiteral("--date"), QStringLiteral("2026-01-15")});
    // January is outside summer time, so the offset is GMT+0:00 with no note.
    EXPECT_EQ(field(winter.out, QStringLiteral("Time zone")), QStringLiteral("GMT+0:00"));
}

TEST(SalatrixCommandLine, MeccaExampleUnderEachRule) {
    const QStringList place = {
        QStringLiteral("times"), QStringLiteral("--lat"),      QStringLiteral("21.4233333"),
        QStringLiteral("--lon"), QStringLiteral("39.8233333"), QStringLiteral("--gmt-offset"),
        QStringLiteral("3"),     QStringLiteral("--date"),     QStringLiteral("2005-03-21")};
    // Mecca on the 2005 equinox, with Fajr/Isha at 15 and the first Asr rule, must give these
    // exact six times.
    const Result r = runSalatrix(place + QStringList{QStringLiteral("--fajr-isha"), QStringLiteral("15"),
                                                     QStringLiteral("--asr"), QStringLiteral("1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral(
        "Fajr\t05:23\nShuruq\t06:24\nZohr\t12:28\nAsr\t15:53\nMaghrib\t18:32\nIsha\t19:33\n")));
    const Result r18 = runSalatrix(place + QStringList{QStringLiteral("--fajr-isha"), QStringLiteral("18")});
    // At 18°, Fajr comes earlier and Isha later than at 15°.
    EXPECT_EQ(field(r18.out, QStringLiteral("Fajr")), QStringLiteral("05:10"));
    EXPECT_EQ(field(r18.out, QStringLiteral("Isha")), QStringLiteral("19:46"));
    const Result asr2 = runSalatrix(place + QStringList{QStringLiteral("--asr"), QStringLiteral("2")});
    EXPECT_EQ(field(asr2.out, QStringLiteral("Asr")), QStringLiteral("16:50"));
    const Result shifted = runSalatrix(place + QStringList{QStringLiteral("--shift"), QStringLiteral("0")});
    // Shift 0 gives the same Islamic date as "hijri 2005-03-21 --shift 0" below.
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
        // New York City is looked up without --country.
        if (*c.country)
            args << QStringLiteral("--country") << QString::fromUtf8(c.country);
        const Result r = runSalatrix(args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // chopped(1) drops the degree sign. The tolerance of 0.15 covers the one-decimal printout.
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
    // A shift of 2 moves the Islamic day forward by two: 10 Safar becomes 12 Safar.
    EXPECT_EQ(r.out, QStringLiteral("1426-02-12\t12 Safar 1426\n"));
    r = runSalatrix({QStringLiteral("gregorian"), QStringLiteral("1426-02-12"), QStringLiteral("--shift"),
                     QStringLiteral("2")});
    EXPECT_EQ(r.out, QStringLiteral("2005-03-21\t21 March 2005\n"));
    // Before 1582 the conversion answers in the Julian calendar: the epoch is 16 July 622.
    r = runSalatrix({QStringLiteral("gregorian"), QStringLiteral("0001-01-01"), QStringLiteral("--shift"),
                     QStringLiteral("0")});
    EXPECT_EQ(r.out, QStringLiteral("0622-07-16\t16 July 622\n"));
    // An impossible day exits with 1 and an unknown option with 2, matching kBadInput and kUsage.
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
    // 4 header lines, then the 29 days of February 2024 (a leap year), then the empty piece after
    // the final newline.
    EXPECT_EQ(lines.size(), 4 + 29 + 1);
    EXPECT_TRUE(lines[4].startsWith("1 February,"));
    // An unknown city is kBadInput, and times with no city at all is kUsage.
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
    // The base offset -4 plus the one-hour summer shift gives GMT-3:00.
    EXPECT_EQ(field(summer.out, QStringLiteral("Time zone")),
              QStringLiteral("GMT-3:00 (daylight saving time)"));
    const Result winter =
        runSalatrix(place + QStringList{QStringLiteral("--date"), QStringLiteral("2026-03-07")});
    // In 2026 the second Sunday of March is 8 March, so 7 March is still standard time.
    EXPECT_EQ(field(winter.out, QStringLiteral("Time zone")), QStringLiteral("GMT-4:00"));
    // mid(0, 9) ends at "--dst-start", so "M3.2.0" is its value and --dst-end is missing.
    EXPECT_EQ(runSalatrix(place.mid(0, 9) + QStringList{QStringLiteral("M3.2.0")}).code,
              2); // start without end
}

TEST(SalatrixCommandLine, DamagedAtlasIsReportedAsSuch) {
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/.local/share/Salatrix");
    ASSERT_TRUE(QDir().mkpath(data));
    for (const char* name : {"Salatrix Main Atlas", "Salatrix Main Atlas.indx"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(SALATRIX_SHIPPED_ATLAS_DIR "/") + QLatin1String(name),
                                data + QLatin1Char('/') + QLatin1String(name)));
    const QString master = data + QStringLiteral("/Salatrix Main Atlas");
    // The first run goes through the user's atlas copy and succeeds, before any damage.
    ASSERT_EQ(runSalatrix({QStringLiteral("times"), QStringLiteral("Mecca")}, home.path()).code, 0);
    // The copy the user has is as new as the shipped one, so it stays as it is: blank a record
    // in the middle of it (the master atlas lists cities largest first; Mecca comes early).
    QFile f(master);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Record 5000 (100 bytes each) is overwritten with zero bytes.
    ASSERT_TRUE(f.seek(100 * 5000));
    ASSERT_EQ(f.write(QByteArray(100, '\0')), 100);
    f.close();
    for (const QStringList& args : {QStringList{QStringLiteral("times"), QStringLiteral("Mecca")},
                                    QStringList{QStringLiteral("find"), QStringLiteral("Mecca")},
                                    QStringList{QStringLiteral("qibla"), QStringLiteral("Mecca")}}) {
        const Result r = runSalatrix(args, home.path());
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        // Each command that looks up a city must name the damaged file and exit with 1, and must
        // not claim the city is missing.
        EXPECT_TRUE(r.err.contains(QStringLiteral("the atlas \"%1\" is damaged").arg(master)))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("no city"))) << r.err.toStdString();
    }
    // A place given by its coordinates needs no atlas.
    EXPECT_EQ(runSalatrix({QStringLiteral("times"), QStringLiteral("--lat"), QStringLiteral("21.42"),
                           QStringLiteral("--lon"), QStringLiteral("39.82"), QStringLiteral("--gmt-offset"),
                           QStringLiteral("3")},
                          home.path())
                  .code,
              0);
}

TEST(SalatrixCommandLine, OffsetsAndRuleDaysOutOfRangeAreRefused) {
    const QStringList place = {QStringLiteral("times"),      QStringLiteral("--lat"),
                               QStringLiteral("1.3"),        QStringLiteral("--lon"),
                               QStringLiteral("-157.4"),     QStringLiteral("--date"),
                               QStringLiteral("2026-03-01"), QStringLiteral("--gmt-offset")};
    struct Case {
        QStringList args;
        int code;
    };
    // Whole 14 hours passes and more is refused either way; 5:60 fails on its minutes. Fixed rule
    // days are checked against their month: 2-29 passes, 2-30 and 9-31 do not.
    for (const Case& c : {Case{{QStringLiteral("14:00")}, 0}, Case{{QStringLiteral("-14")}, 0},
                          Case{{QStringLiteral("14:30")}, 1}, Case{{QStringLiteral("+15:00")}, 1},
                          Case{{QStringLiteral("-14.5")}, 1}, Case{{QStringLiteral("5:60")}, 1},
                          Case{{QStringLiteral("1"), QStringLiteral("--dst-start"), QStringLiteral("2-29"),
                                QStringLiteral("--dst-end"), QStringLiteral("10-31")},
                               0},
                          Case{{QStringLiteral("1"), QStringLiteral("--dst-start"), QStringLiteral("2-30"),
                                QStringLiteral("--dst-end"), QStringLiteral("10-1")},
                               1},
                          Case{{QStringLiteral("1"), QStringLiteral("--dst-start"), QStringLiteral("3-1"),
                                QStringLiteral("--dst-end"), QStringLiteral("9-31")},
                               1}}) {
        const Result r = runSalatrix(place + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
}

TEST(SalatrixCommandLine, CasablancaKeepsMoroccosClockThroughRamadan) {
    // Morocco keeps GMT+1 but goes back to GMT through Ramadan (in 2026 from 15 February to 22
    // March), which the city record cannot hold; the system's time-zone database knows it.
    struct Case {
        const char* date;
        const char* zone;
        const char* zohr;
    };
    // Before, during and after the Ramadan change: the zone and Zohr follow the system's zone
    // data, not the city record.
    for (const Case& c : {Case{"2026-02-10", "GMT+1:00", "13:4"}, Case{"2026-03-01", "GMT+0:00", "12:4"},
                          Case{"2026-03-25", "GMT+1:00", "13:3"}}) {
        const Result r = runSalatrix({QStringLiteral("times"), QStringLiteral("Casablanca"),
                                      QStringLiteral("--date"), QString::fromUtf8(c.date)});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(field(r.out, QStringLiteral("Time zone")), QString::fromUtf8(c.zone)) << c.date;
        EXPECT_TRUE(field(r.out, QStringLiteral("Zohr")).startsWith(QString::fromUtf8(c.zohr)))
            << c.date << " " << field(r.out, QStringLiteral("Zohr")).toStdString();
    }
    const Result month =
        runSalatrix({QStringLiteral("month"), QStringLiteral("Casablanca"), QStringLiteral("2026-03")});
    // Skipping empty parts and then the first 3 lines leaves just the 31 day rows of March.
    const QStringList rows = month.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(3);
    ASSERT_EQ(rows.size(), 31);
    // Column 3 is read as Zohr: 21 March is still on GMT (12:xx), and 23 March is back on GMT+1
    // (13:xx).
    EXPECT_TRUE(rows[20].startsWith(QStringLiteral("21 March,")) &&
                rows[20].section(QLatin1Char(','), 3, 3).startsWith(QLatin1String("12:")))
        << rows[20].toStdString();
    EXPECT_TRUE(rows[22].startsWith(QStringLiteral("23 March,")) &&
                rows[22].section(QLatin1Char(','), 3, 3).startsWith(QLatin1String("13:")))
        << rows[22].toStdString();
    // A place the user gives keeps the offset given.
    const Result own =
        runSalatrix({QStringLiteral("times"), QStringLiteral("--lat"), QStringLiteral("33.5883"),
                     QStringLiteral("--lon"), QStringLiteral("-7.6114"), QStringLiteral("--gmt-offset"),
                     QStringLiteral("1"), QStringLiteral("--date"), QStringLiteral("2026-03-01")});
    // A place given by coordinates keeps its given +1 through Ramadan, so Zohr stays at 13:4x.
    EXPECT_EQ(field(own.out, QStringLiteral("Time zone")), QStringLiteral("GMT+1:00"));
    EXPECT_TRUE(field(own.out, QStringLiteral("Zohr")).startsWith(QLatin1String("13:4")));
}
