/*
 * WakeWatcher turns logind's PrepareForSleep(false), sent on resume, into woke(). ClockWatcher
 * compares the wall clock against a monotonic timer every 10 seconds. It emits clockChanged() when
 * the two drift apart by more than kJumpMs, or when the zone id or UTC offset differs from what
 * remember() last stored.
 */
#include "prayer/ui/desktopwatch.h"

#include <QDateTime>
#include <QTimeZone>

namespace salatrix {

WakeWatcher::WakeWatcher(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    QDBusConnection c = bus;
    // The subscription is only tried on a connected bus; listening_ records whether it took, so
    // callers can tell when no sleep signal will ever come.
    listening_ =
        c.isConnected() &&
        c.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                  QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                  SLOT(prepareForSleep(bool)));
}

void WakeWatcher::prepareForSleep(bool sleeping) {
    // PrepareForSleep carries true before a suspend and false after the resume; only the resume
    // matters here.
    if (!sleeping)
        Q_EMIT woke();
}

namespace {
// Ticks late by this much or more mean the clock was set (or the machine slept unnoticed).
constexpr qint64 kJumpMs = 5000;
} // namespace

ClockWatcher::ClockWatcher(QObject* parent) : QObject(parent) {
    remember();
    connect(&timer_, &QTimer::timeout, this, &ClockWatcher::check);
    timer_.start(10000);
}

void ClockWatcher::remember() {
    elapsed_.start();
    wallAtStart_ = QDateTime::currentMSecsSinceEpoch();
    zone_ = QTimeZone::systemTimeZoneId();
    offset_ = QDateTime::currentDateTime().offsetFromUtc();
}

void ClockWatcher::check() {
    // Wall time passed minus monotonic time passed; setting the clock forward one minute gives
    // about +60000, well past kJumpMs.
    const qint64 drift = QDateTime::currentMSecsSinceEpoch() - wallAtStart_ - elapsed_.elapsed();
    const bool jumped = drift > kJumpMs || drift < -kJumpMs;
    const bool zoneChanged =
        QTimeZone::systemTimeZoneId() != zone_ || QDateTime::currentDateTime().offsetFromUtc() != offset_;
    if (jumped || zoneChanged) {
        // Taking a new baseline before emitting means one change is reported once, not again on
        // every later tick.
        remember();
        Q_EMIT clockChanged();
    }
}

} // namespace salatrix
