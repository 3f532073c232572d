// The prayer monitor: waits for the next call to prayer of the adhan city, and at each of the
// five prayers (not at sunrise) shows a notice and plays a sound as the preferences ask, fires
// once more two seconds later to schedule the next prayer. Time comes from an injectable source
// of GMT, so tests drive it without waiting.
#pragma once

#include "prayer/astro/cityrecord.h"
#include "prayer/astro/prayertimes.h"
#include "prayer/astro/timevalue.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace platform {
class Notifier;
}

namespace salatrix {

// Seconds as the countdown text: "1 hour, 2 minutes", "5 minutes", "" under a minute.
QString GetDeltaTimeString(TimeValue seconds);

// The next of Fajr, Zohr, Asr, Maghrib and Isha after `nowLocal` (cut to whole minutes) with its
// index 1-5; after Isha the next day's Fajr with index 1.
TimeValue Adhan_GetNextPrayerTime(const CityRecord& city, TimeValue nowLocal, const PrayerRules& rules,
                                  int& index);

// Plays one sound file at a time.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the file at a volume (0-256, 127 about half); false when it cannot be played.
    virtual bool start(const QString& path, int volume) = 0;
    virtual bool isPlaying() const = 0;
    virtual void stop() = 0;
};

struct MonitorSettings {
    CityRecord adhanCity;
    PrayerRules rules;
    bool alerts = false;
    bool sounds = false;
    int volume = 127;
    QString baseSound; // Zohr, Asr, Maghrib, Isha
    QString fajrSound;
};

class PrayerMonitor : public QObject {
    Q_OBJECT
public:
    using GmtNow = std::function<TimeValue()>;
    PrayerMonitor(GmtNow now, platform::Notifier* notifier, SoundPlayer* player, QObject* parent = nullptr);

    void setSettings(const MonitorSettings& settings) { settings_ = settings; }
    void setServices(platform::Notifier* notifier, SoundPlayer* player) {
        notifier_ = notifier;
        player_ = player;
    }
    const MonitorSettings& settings() const { return settings_; }

    // Clears the sound state and schedules the first firing.
    void Adhan_InitPrayerMonitor();
    // Sets the next firing to the time left until the next prayer.
    void Adhan_ScheduleNextAdhan();
    TimeValue Adhan_GetAdhanTimeRemaining();
    // The timer's handler: a prayer's notice and sound, or the rescheduling two seconds later.
    void Adhan_IdleTimer();
    void Adhan_NotifyAlert(int index);
    void Adhan_MovieStart(int index);
    void Adhan_MovieStop();
    // The sound reached its end by itself.
    void Adhan_MovieCallBack();

    // The sound file for a prayer index: the Fajr file for 1, the base file otherwise.
    QString soundFileFor(int index) const;
    int nextIndex() const { return nextIndex_; }
    TimeValue nextFiringSeconds() const { return nextFiring_; }
    bool justFired() const { return justFired_; }
    QTimer& timer() { return timer_; }

Q_SIGNALS:
    void prayerTime(int index);
    void stopCommandEnabled(bool enabled);

private:
    void arm(TimeValue seconds);

    GmtNow now_;
    platform::Notifier* notifier_;
    SoundPlayer* player_;
    MonitorSettings settings_;
    QTimer timer_;
    int nextIndex_ = 1;
    TimeValue nextFiring_ = 0;
    bool justFired_ = false;
};

// The current GMT of the desktop's clock service (the system clock, or a test's fake clock).
TimeValue clockGmtNow();

} // namespace salatrix
