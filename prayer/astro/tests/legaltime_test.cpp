#include "prayer/astro/prayertimes.h"
#include "prayer/astro/tests/testcities.h"
#include "prayer/astro/timevalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace salatrix;
using salatrix::testing::at;
using salatrix::testing::city;

namespace {

// A zone from a fixed list of changes.
class TableZone : public LegalTimeZone {
public:
    TableZone(ZoneOffset initial, std::vector<Transition> changes)
        : initial_(initial), changes_(std::move(changes)) {}

protected:
    void load(TimeValue from, TimeValue to, ZoneOffset& initial,
              std::vector<Transition>& changes) const override {
        initial = initial_;
        for (const Transition& c : changes_) {
            if (c.at <= from)
                initial = c.offset;
            else if (c.at < to)
                changes.push_back(c);
        }
    }

private:
    ZoneOffset initial_;
    std::vector<Transition> changes_;
};

// The zone of the records named `name`.
class OneCityDirectory : public LegalTimeDirectory {
public:
    OneCityDirectory(std::string name, const LegalTimeZone* zone) : name_(std::move(name)), zone_(zone) {}
    const LegalTimeZone* zoneOf(const CityRecord& c) const override {
        return GetLocationName(c, false) == name_ ? zone_ : nullptr;
    }

private:
    std::string name_;
    const LegalTimeZone* zone_;
};

struct Installed {
    explicit Installed(std::shared_ptr<const LegalTimeDirectory> d) { SetLegalTimeDirectory(std::move(d)); }
    ~Installed() { SetLegalTimeDirectory(nullptr); }
};

// British time, 2025 to 2027, as changes: summer time from 01:00 GMT on the last Sunday of
// March to 01:00 GMT on the last Sunday of October.
TableZone britishZone() {
    const ZoneOffset winter{0, false}, summer{3600, true};
    return TableZone(winter, {{at(2025, 3, 30, 1), summer},
                              {at(2025, 10, 26, 1), winter},
                              {at(2026, 3, 29, 1), summer},
                              {at(2026, 10, 25, 1), winter},
                              {at(2027, 3, 28, 1), summer},
                              {at(2027, 10, 31, 1), winter}});
}

// The same clock as a record's rules.
CityRecord britishRecord(const char* name) {
    CityRecord c = city(51, 30, 0, false, 0, 7, 0, true);
    c.setCityName(name);
    c.setDstShift(3600);
    c.setDstStart(DSTRule::nthWeekday(5, 1, 3, 1).encode());
    c.setDstEnd(DSTRule::nthWeekday(5, 1, 10, 2).encode());
    return c;
}

} // namespace

TEST(LegalTime, AZoneAndTheRecordOfTheSameClockAgree) {
    // Every conversion, through both changes of 2026 minute by minute and the year hour by hour,
    // gives what the record's rules give, including the skipped and the repeated hour.
    const TableZone zone = britishZone();
    const CityRecord record = britishRecord("By its record");
    const CityRecord zoned = britishRecord("By its zone");
    Installed installed(std::make_shared<OneCityDirectory>("By its zone", &zone));
    ASSERT_EQ(LegalTimeOf(zoned), &zone);
    ASSERT_EQ(LegalTimeOf(record), nullptr);
    std::vector<TimeValue> instants;
    for (TimeValue t = at(2026, 1, 1); t < at(2027, 1, 1); t += 3600)
        instants.push_back(t);
    for (TimeValue around : {at(2026, 3, 29, 1), at(2026, 10, 25, 1)})
        for (TimeValue t = around - 3 * 3600; t < around + 3 * 3600; t += 60)
            instants.push_back(t);
    for (TimeValue t : instants) {
        EXPECT_EQ(GMTToLocal(zoned, t), GMTToLocal(record, t)) << t;
        EXPECT_EQ(LocalToGMT(zoned, t), LocalToGMT(record, t)) << t;
        EXPECT_EQ(DaylightSavingTime(zoned, t), DaylightSavingTime(record, t)) << t;
        EXPECT_EQ(GetLocalMidnightAsGMT(zoned, t), GetLocalMidnightAsGMT(record, t)) << t;
    }
}

TEST(LegalTime, CasablancaThroughRamadan) {
    // Morocco keeps GMT+1 and sets its clocks back to GMT through Ramadan (2026: 15 February to 22
    // March); its record can hold only the GMT+1.
    const ZoneOffset usual{3600, false}, ramadan{0, false};
    const TableZone zone(usual, {{at(2026, 2, 15, 2), ramadan}, {at(2026, 3, 22, 2), usual}});
    CityRecord casablanca = city(33, 35, 17, false, 7, 36, 40, true, 3600);
    casablanca.setCityName("Casablanca");
    const CityRecord userMade = [&] {
        CityRecord c = casablanca;
        c.setCityName("My Casablanca");
        return c;
    }();
    Installed installed(std::make_shared<OneCityDirectory>("Casablanca", &zone));
    struct Case {
        TimeValue day;
        int offsetHours;
    };
    for (const Case& c : {Case{at(2026, 2, 1), 1}, Case{at(2026, 2, 15), 0}, Case{at(2026, 3, 1), 0},
                          Case{at(2026, 3, 21), 0}, Case{at(2026, 3, 23), 1}}) {
        PrayerTimes zoned, own;
        Islam_DailyPrayerTimes(casablanca, c.day, zoned, true, {});
        Islam_DailyPrayerTimes(userMade, c.day, own, true, {});
        for (int i = kShuruq; i <= kIsha; ++i)
            EXPECT_EQ(own[i] - zoned[i], (1 - c.offsetHours) * 3600)
                << SecondsToDate(c.day).day << "/" << SecondsToDate(c.day).month << " " << i;
        EXPECT_EQ(GMTToLocal(casablanca, LocalToGMT(casablanca, c.day + 12 * 3600)), c.day + 12 * 3600);
    }
    EXPECT_FALSE(DaylightSavingTime(casablanca, at(2026, 3, 1, 12)));
}

TEST(LegalTime, MidnightSkippedOrRepeated) {
    // A zone that moves its clocks at midnight: forward on 1 April (00:00 becomes 01:00), back on
    // 1 October (01:00 becomes 00:00 again).
    const ZoneOffset standard{-3 * 3600, false}, summer{-2 * 3600, true};
    const TableZone zone(standard, {{at(2026, 4, 1, 3), summer}, {at(2026, 10, 1, 3), standard}});
    Installed installed(std::make_shared<OneCityDirectory>("Here", &zone));
    CityRecord here = city(30, 0, 0, true, 50, 0, 0, true, -3 * 3600);
    here.setCityName("Here");
    // The skipped midnight starts the day at the change, which shows 01:00.
    EXPECT_EQ(GetLocalMidnightAsGMT(here, at(2026, 4, 1, 12)), at(2026, 4, 1, 3));
    EXPECT_EQ(GMTToLocal(here, at(2026, 4, 1, 3)), at(2026, 4, 1, 1));
    // The repeated one: the earlier of the two instants that show 00:00.
    EXPECT_EQ(GetLocalMidnightAsGMT(here, at(2026, 9, 30, 12)), at(2026, 9, 30, 2));
    EXPECT_EQ(GetLocalMidnightAsGMT(here, at(2026, 10, 1, 12)), at(2026, 10, 1, 2));
    EXPECT_EQ(GMTToLocal(here, at(2026, 10, 1, 2)), at(2026, 10, 1));
    EXPECT_EQ(GMTToLocal(here, at(2026, 10, 1, 3)), at(2026, 10, 1));
}
