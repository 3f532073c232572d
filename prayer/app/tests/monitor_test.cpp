/*
 * Drives PrayerMonitor against a clock the test sets by hand and fake notifier and player objects,
 * and checks the free helpers for the next prayer and the countdown text. Rig's clock lambda reads
 * Rig::gmt on every call, so setLocal moves the monitor's notion of now without any timer running.
 * Each test applies settings first, then schedules with Adhan_InitPrayerMonitor or
 * Adhan_ScheduleNextAdhan, then calls Adhan_IdleTimer as if the timer had fired. The fakes record
 * notices, started sounds and volume for the assertions.
 */
#include "platform/fakes/fakes.h"
#include "prayer/app/monitor.h"
#include "prayer/app/tests/fakeplayer.h"
#include "prayer/astro/tests/testcities.h"

#include <gtest/gtest.h>

using namespace salatrix;
using salatrix::testing::at;
using salatrix::testing::mecca;

namespace {

using salatrix::testing::FakePlayer;

// gmt, notifier and player are declared before monitor, so they already exist when monitor is
// built from the lambda and the two pointers. The lambda captures this, so a Rig must stay where
// it was built.
struct Rig {
    TimeValue gmt = 0;
    platform::fakes::FakeNotifier notifier;
    FakePlayer player;
    PrayerMonitor monitor{[this] { return gmt; }, &notifier, &player};
    Rig(bool alerts, bool sounds) {
        MonitorSettings s;
        s.adhanCity = mecca();
        s.alerts = alerts;
        s.sounds = sounds;
        s.volume = 90;
        s.baseSound = QStringLiteral("/sounds/adhan.mp3");
        s.fajrSound = QStringLiteral("/sounds/fajr.mp3");
        monitor.setSettings(s);
    }
    // Tests speak in Mecca local time; the monitor's clock must return GMT, hence the conversion.
    void setLocal(TimeValue local) { gmt = LocalToGMT(mecca(), local); }
};

} // namespace

TEST(PrayerMonitor, FiresAtThePrayerThenReschedulesTwoSecondsLater) {
    Rig rig(true, true);
    // Zohr on 21 March 2005, which must match the 12:28 shown in the month table test.
    const TimeValue zohr = TimeResolution(Islam_Calculate_Zohr(mecca(), at(2005, 3, 21), {}), 1);
    ASSERT_EQ(zohr, at(2005, 3, 21, 12, 28));
    rig.setLocal(zohr - 60);
    rig.monitor.Adhan_InitPrayerMonitor();
    EXPECT_EQ(rig.monitor.nextIndex(), 2);
    // One minute before Zohr, so the countdown is 60 seconds and the next index is Zohr's, 2.
    EXPECT_EQ(rig.monitor.nextFiringSeconds(), 60);
    EXPECT_TRUE(rig.monitor.timer().isActive());

    rig.setLocal(zohr);
    rig.monitor.Adhan_IdleTimer();
    ASSERT_EQ(rig.notifier.notes.size(), 1);
    EXPECT_EQ(rig.notifier.notes[0].first, QStringLiteral("Time for prayer"));
    EXPECT_TRUE(rig.notifier.notes[0].second.contains(QStringLiteral("Zohr")));
    EXPECT_EQ(rig.player.started, QStringList{QStringLiteral("/sounds/adhan.mp3")});
    EXPECT_EQ(rig.player.volume, 90);
    // After firing, the monitor waits two seconds with justFired set before choosing the next
    // prayer.
    EXPECT_EQ(rig.monitor.nextFiringSeconds(), 2);
    EXPECT_TRUE(rig.monitor.justFired());

    rig.setLocal(zohr + 2);
    // This second tick only reschedules: justFired clears, Asr (index 3) becomes next, and its
    // countdown runs from zohr + 2.
    rig.monitor.Adhan_IdleTimer();
    EXPECT_FALSE(rig.monitor.justFired());
    EXPECT_EQ(rig.monitor.nextIndex(), 3);
    const TimeValue asr = TimeResolution(Islam_Calculate_Asr(mecca(), at(2005, 3, 21), {}), 1);
    EXPECT_EQ(rig.monitor.nextFiringSeconds(), asr - (zohr + 2));
    EXPECT_EQ(rig.notifier.notes.size(), 1); // the rescheduling announces nothing
}

TEST(PrayerMonitor, AfterIshaComesTomorrowsFajrWithItsOwnSound) {
    // Alerts off and sounds on. At 22:00, after Isha at 19:33, the next prayer is the following
    // day's Fajr, index 1.
    Rig rig(false, true);
    rig.setLocal(at(2005, 3, 21, 22, 0));
    rig.monitor.Adhan_ScheduleNextAdhan();
    EXPECT_EQ(rig.monitor.nextIndex(), 1);
    const TimeValue fajr = TimeResolution(Islam_Calculate_Fajr(mecca(), at(2005, 3, 22), {}), 1);
    EXPECT_EQ(rig.monitor.nextFiringSeconds(), fajr - at(2005, 3, 21, 22, 0));
    rig.setLocal(fajr);
    rig.monitor.Adhan_IdleTimer();
    // Alerts off, sounds on: no notice, the Fajr sound.
    EXPECT_TRUE(rig.notifier.notes.isEmpty());
    // Fajr uses fajrSound rather than baseSound.
    EXPECT_EQ(rig.player.started, QStringList{QStringLiteral("/sounds/fajr.mp3")});
}

TEST(PrayerMonitor, OneSoundAtATime) {
    Rig rig(true, true);
    // While a sound is already playing, firing still gives a notice but starts no second sound.
    rig.player.playing = true;
    rig.setLocal(at(2005, 3, 21, 15, 0));
    rig.monitor.Adhan_ScheduleNextAdhan();
    rig.monitor.Adhan_IdleTimer();
    EXPECT_EQ(rig.notifier.notes.size(), 1);
    EXPECT_TRUE(rig.player.started.isEmpty());
    rig.monitor.Adhan_MovieStop();
    EXPECT_FALSE(rig.player.playing);
    // A sound that cannot be opened is skipped without a word.
    rig.player.refuse = true;
    rig.monitor.Adhan_MovieStart(2);
    EXPECT_TRUE(rig.player.started.isEmpty());
}

TEST(PrayerMonitor, NextPrayerSkipsSunriseAndTheCurrentMinute) {
    int index = 0;
    const PrayerRules rules;
    // At 03:00 the next is Fajr, 05:23, index 1. At 06:00 Shuruq (06:24) is passed over for Zohr,
    // index 2. At 19:00 Maghrib (18:32) has gone, so Isha at 19:33 is index 5.
    EXPECT_EQ(Adhan_GetNextPrayerTime(mecca(), at(2005, 3, 21, 3, 0), rules, index), at(2005, 3, 21, 5, 23));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Adhan_GetNextPrayerTime(mecca(), at(2005, 3, 21, 6, 0), rules, index), at(2005, 3, 21, 12, 28));
    EXPECT_EQ(index, 2);
    // At 12:28:30 the minute of Zohr has come; the next is Asr.
    EXPECT_EQ(Adhan_GetNextPrayerTime(mecca(), at(2005, 3, 21, 12, 28, 30), rules, index),
              at(2005, 3, 21, 15, 53));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(Adhan_GetNextPrayerTime(mecca(), at(2005, 3, 21, 19, 0), rules, index),
              at(2005, 3, 21, 19, 33));
    EXPECT_EQ(index, 5);
}

TEST(PrayerMonitor, CountdownText) {
    // 3720 s is 1 h 2 min. Leftover seconds are dropped: 2 h 59 s gives "2 hours", and anything
    // under 60 s gives an empty string. 7 h + 61 min carries over into "8 hours, 1 minute". A
    // count of 1 takes the singular word.
    EXPECT_EQ(GetDeltaTimeString(3600), QStringLiteral("1 hour"));
    EXPECT_EQ(GetDeltaTimeString(3720), QStringLiteral("1 hour, 2 minutes"));
    EXPECT_EQ(GetDeltaTimeString(59), QString());
    EXPECT_EQ(GetDeltaTimeString(60), QStringLiteral("1 minute"));
    EXPECT_EQ(GetDeltaTimeString(2 * 3600 + 59), QStringLiteral("2 hours"));
    EXPECT_EQ(GetDeltaTimeString(7 * 3600 + 61 * 60), QStringLiteral("8 hours, 1 minute"));
}
