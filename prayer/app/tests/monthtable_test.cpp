/*
 * Checks that Qibla_CalculateMonthTable gives one row per day of the month with six formatted
 * times. It also checks the plain text export: a header, LF line ends and Mac Roman names. Further
 * cases cover a high-latitude day whose time falls back to 0 and a write into a folder that does
 * not exist.
 */
#include "platform/atomicfile.h"
#include "prayer/app/monthtable.h"
#include "prayer/astro/macroman.h"
#include "prayer/astro/tests/testcities.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace salatrix;
using salatrix::testing::at;
using salatrix::testing::mecca;

TEST(MonthTable, OneRowPerDayOfTheMonth) {
    // Rows start at day 1, so index 20 is 21 March.
    const auto march = Qibla_CalculateMonthTable(mecca(), at(2005, 3, 21), {});
    ASSERT_EQ(march.size(), 31u);
    EXPECT_EQ(march[20].label, QStringLiteral("21 March"));
    // Six times per row, Shuruq included, unlike the five events per day of the iCalendar export.
    EXPECT_EQ(march[20].times, (QStringList{"05:23", "06:24", "12:28", "15:53", "18:32", "19:33"}));
    // Leap February 2024 gives 29 rows, February 2023 gives 28 and April gives 30.
    EXPECT_EQ(Qibla_CalculateMonthTable(mecca(), at(2024, 2, 10), {}).size(), 29u);
    EXPECT_EQ(Qibla_CalculateMonthTable(mecca(), at(2023, 2, 10), {}).size(), 28u);
    EXPECT_EQ(Qibla_CalculateMonthTable(mecca(), at(2005, 4, 30), {}).size(), 30u);
}

TEST(MonthTable, ExportFileLayout) {
    const auto rows = Qibla_CalculateMonthTable(mecca(), at(2005, 3, 1), {});
    const QByteArray data = monthTableExportData(mecca(), rows);
    const QList<QByteArray> lines = data.split('\n');
    // City, title, empty line, heading, 31 days, and the empty piece after the last LF.
    ASSERT_EQ(lines.size(), 4 + 31 + 1);
    EXPECT_EQ(lines[0], "Mecca, Saudi Arabia");
    EXPECT_EQ(lines[1], "Prayer times");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Date,Fajr,Shuruq,Zohr,Asr,Maghrib,Isha");
    for (int i = 4; i < 35; ++i)
        EXPECT_EQ(lines[i].count(','), 6) << i;
    EXPECT_EQ(lines[24], "21 March,05:23,06:24,12:28,15:53,18:32,19:33");
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_FALSE(data.contains('\r'));
}

TEST(MonthTable, ExportNamesAndFallbackTimes) {
    // A city whose country is its own name shows once; names are Mac Roman.
    CityRecord c = mecca();
    c.setCityName(utf8ToMacRoman("Monaco"));
    c.setCountryName(utf8ToMacRoman("MONACO"));
    // "MONACO" equals "Monaco" when case is ignored, so the country is left out.
    EXPECT_TRUE(monthTableExportData(c, {}).startsWith("Monaco\n"));
    c.setCityName(utf8ToMacRoman("Zürich"));
    c.setCountryName("Switzerland");
    // The export writes the stored Mac Roman bytes as they are, without turning them into UTF-8.
    EXPECT_TRUE(monthTableExportData(c, {}).startsWith("Z\x9Frich, Switzerland\n"));
    // A day whose time fell back to 0 still has its row, showing that value.
    EXPECT_EQ(shortTimeText(0), QStringLiteral("00:00"));
    CityRecord polar = mecca();
    // At 66°30′N around 21 June (row 20 of June) there is no sunrise. times[1] is Shuruq, which
    // falls back to 0 and shows as "00:00".
    polar.setLatitude(PackAngle({66, 30, 0, false}));
    const auto rows = Qibla_CalculateMonthTable(polar, at(2005, 6, 1), {});
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[20].times[1], QStringLiteral("00:00")); // no sunrise in the midnight sun
}

TEST(MonthTable, WritingTheExport) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/table.txt");
    const auto rows = Qibla_CalculateMonthTable(mecca(), at(2005, 4, 1), {});
    ASSERT_TRUE(Qibla_ExportMonthTableWriteData(path, mecca(), rows).ok);
    const auto read = platform::readFile(path);
    ASSERT_TRUE(read.ok);
    // Three header lines, the empty line and 30 April days, each ended by LF: 34 newlines.
    EXPECT_EQ(read.data.count('\n'), 4 + 30);
    // A folder that does not exist is reported, not taken for done.
    const auto failed =
        Qibla_ExportMonthTableWriteData(tmp.path() + QStringLiteral("/no/such/x.txt"), mecca(), rows);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());
}

TEST(MonthTable, MacRomanOfUnicodeText) {
    EXPECT_EQ(toMacRoman(QStringLiteral("Zürich")), "Z\x9Frich");
    EXPECT_EQ(toMacRoman(QStringLiteral("Łódź")), "L\x97"
                                                  "dz");
    // A character with no Mac Roman byte is written as its plain letter here, and as '?' when
    // there is none.
    EXPECT_EQ(toMacRoman(QStringLiteral("Győr")), "Gyor");
    EXPECT_EQ(toMacRoman(QStringLiteral("東京")), "??");
    EXPECT_EQ(fromMacRoman("Z\x9Frich"), QStringLiteral("Zürich"));
}
