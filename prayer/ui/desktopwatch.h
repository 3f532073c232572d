// What moves the prayer monitor's next firing besides the preferences: the machine waking from
// sleep (logind's PrepareForSleep signal on the system bus) and the clock or the time zone
// being changed (a jump between the wall clock and the monotonic clock, or another zone).
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace salatrix {

class WakeWatcher : public QObject {
    Q_OBJECT
public:
    // Listens on the bus given (the system bus; tests hand a private one).
    explicit WakeWatcher(const QDBusConnection& bus, QObject* parent = nullptr);
    bool listening() const { return listening_; }

Q_SIGNALS:
    void woke();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    bool listening_ = false;
};

class ClockWatcher : public QObject {
    Q_OBJECT
public:
    explicit ClockWatcher(QObject* parent = nullptr);
    // Compares the clocks now; the timer calls it every few seconds.
    void check();

Q_SIGNALS:
    void clockChanged();

private:
    void remember();

    QTimer timer_;
    QElapsedTimer elapsed_;
    qint64 wallAtStart_ = 0;
    QByteArray zone_;
    int offset_ = 0;
};

} // namespace salatrix
