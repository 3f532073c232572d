/*
 * Finds the next prayer and drives a single-shot timer that fires at it. On a prayer firing, the
 * monitor emits prayerTime, optionally notifies and plays a sound, then arms a two-second
 * follow-up whose only job is to schedule the next prayer. The justFired_ flag alternates between
 * these two kinds of firing. Now comes from the injected GMT source and is converted to the adhan
 * city's local time for the calculation, then back to GMT for the wait.
 */
#include "prayer/app/monitor.h"

#include "platform/services.h"
#include "prayer/app/texts.h"
#include "prayer/astro/sun.h"

#include <algorithm>

namespace salatrix {

// Integer division drops leftover seconds: 3725 gives "1 hour, 2 minutes", 7200 gives "2 hours",
// and 59 gives an empty string.
QString GetDeltaTimeString(TimeValue seconds) {
    const TimeValue h = seconds / 3600;
    const TimeValue m = (seconds % 3600) / 60;
    QString text;
    if (h > 0)
        text += QStringLiteral("%1 %2").arg(h).arg(h == 1 ? texts::hour() : texts::hours());
    if (h > 0 && m > 0)
        text += QStringLiteral(", ");
    if (m > 0)
        text += QStringLiteral("%1 %2").arg(m).arg(m == 1 ? texts::minute() : texts::minutes());
    return text;
}

TimeValue Adhan_GetNextPrayerTime(const CityRecord& city, TimeValue nowLocal, const PrayerRules& rules,
                                  int& index) {
    // Now and each prayer time are cut to the same resolution, so a prayer equal to now counts as
    // past.
    const TimeValue now = TimeResolution(nowLocal, 1);
    const TimeValue day = TimeResolution(now, 3);
    using Rule = TimeValue (*)(const CityRecord&, TimeValue, const PrayerRules&);
    const Rule prayers[] = {Islam_Calculate_Fajr, Islam_Calculate_Zohr, Islam_Calculate_Asr,
                            Islam_Calculate_Maghrib, Islam_Calculate_Isha};
    // The first prayer strictly after now wins; its index is its 1-based place in this list.
    for (int i = 0; i < 5; ++i) {
        const TimeValue t = TimeResolution(prayers[i](city, day, rules), 1);
        if (t > now) {
            index = i + 1;
            return t;
        }
    }
    // No prayer is left today, so the answer is tomorrow's Fajr, computed for day + 86400.
    index = 1;
    return TimeResolution(Islam_Calculate_Fajr(city, day + 86400, rules), 1);
}

TimeValue clockGmtNow() {
    // The clock gives Unix seconds; kUnixEpochOffset moves them to TimeValue's epoch.
    return platform::Services::clock().now().toSecsSinceEpoch() + kUnixEpochOffset;
}

PrayerMonitor::PrayerMonitor(GmtNow now, platform::Notifier* notifier, SoundPlayer* player, QObject* parent)
    : QObject(parent), now_(std::move(now)), notifier_(notifier), player_(player) {
    timer_.setSingleShot(true);
    // A coarse timer may fire a little early, which would announce the same prayer twice.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PrayerMonitor::Adhan_IdleTimer);
}

void PrayerMonitor::arm(TimeValue seconds) {
    nextFiring_ = seconds;
    // A prayer time already past (a negative wait) fires at once; QTimer takes milliseconds in an int.
    const TimeValue bounded = std::clamp<TimeValue>(seconds, 0, 24 * 3600 * 20);
    timer_.start(static_cast<int>(bounded * 1000));
}

void PrayerMonitor::Adhan_InitPrayerMonitor() {
    // Resets the alternation so that the next firing is treated as a prayer, not as the follow-up.
    justFired_ = false;
    if (player_ && player_->isPlaying())
        player_->stop();
    Adhan_ScheduleNextAdhan();
}

TimeValue PrayerMonitor::Adhan_GetAdhanTimeRemaining() {
    const TimeValue gmt = now_();
    const TimeValue local = GMTToLocal(settings_.adhanCity, gmt);
    const TimeValue next = Adhan_GetNextPrayerTime(settings_.adhanCity, local, settings_.rules, nextIndex_);
    // As a side effect, this stores the coming prayer in nextIndex_, which Adhan_IdleTimer reports
    // when the timer fires.
    return LocalToGMT(settings_.adhanCity, next) - gmt;
}

void PrayerMonitor::Adhan_ScheduleNextAdhan() {
    arm(Adhan_GetAdhanTimeRemaining());
}

void PrayerMonitor::Adhan_IdleTimer() {
    // This is the follow-up firing: the announced prayer now lies in the past, so scheduling finds
    // the one after it.
    if (justFired_) {
        justFired_ = false;
        Adhan_ScheduleNextAdhan();
        return;
    }
    Q_EMIT prayerTime(nextIndex_);
    if (settings_.alerts)
        Adhan_NotifyAlert(nextIndex_);
    if (settings_.sounds)
        Adhan_MovieStart(nextIndex_);
    justFired_ = true;
    // Waiting two seconds before recomputing puts now clearly past the prayer just announced.
    arm(2);
}

void PrayerMonitor::Adhan_NotifyAlert(int index) {
    if (notifier_)
        notifier_->notify(texts::noticeHeader(), texts::noticeText(index));
}

QString PrayerMonitor::soundFileFor(int index) const {
    // Index 1 is Fajr; every other index shares the base sound.
    return index == 1 ? settings_.fajrSound : settings_.baseSound;
}

void PrayerMonitor::Adhan_MovieStart(int index) {
    // One sound at a time: a prayer that comes while one plays shows its notice only.
    if (!player_ || player_->isPlaying())
        return;
    const QString file = soundFileFor(index);
    if (file.isEmpty() || !player_->start(file, settings_.volume))
        return;
    // Enabled only once start succeeded; Adhan_MovieStop and Adhan_MovieCallBack disable it again.
    Q_EMIT stopCommandEnabled(true);
}

void PrayerMonitor::Adhan_MovieStop() {
    // With nothing playing, no signal is emitted, so the stop command is not disabled twice.
    if (!player_ || !player_->isPlaying())
        return;
    player_->stop();
    Q_EMIT stopCommandEnabled(false);
}

void PrayerMonitor::Adhan_MovieCallBack() {
    Q_EMIT stopCommandEnabled(false);
}

} // namespace salatrix
