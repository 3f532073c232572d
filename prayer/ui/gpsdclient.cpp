/*
 * Keeps a TCP connection to gpsd, asks it to stream JSON reports with ?WATCH, and reads them line
 * by line into the latest latitude and longitude. A disconnect, a socket error or an overlong line
 * all go through lost(). lost() drops the fix, aborts the socket and starts the 5-second retry
 * timer. That timer calls connectNow until a connection succeeds, and the connected handler then
 * stops it. fixChanged fires only when the fix state really flips.
 */
#include "prayer/ui/gpsdclient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace salatrix {

namespace {
// A report line longer than this is no gpsd report; the connection starts over.
constexpr qsizetype kMaxLine = 64 * 1024;
} // namespace

GpsdClient::GpsdClient(const QString& address, QObject* parent)
    : QObject(parent), host_(QStringLiteral("localhost")) {
    const QString a = address.trimmed();
    // Splitting at the last colon: "gps.local:3000" gives host gps.local and port 3000, and
    // ":3000" keeps localhost. A port outside 1–65535 or not a number keeps 2947.
    const qsizetype colon = a.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (colon > 0)
            host_ = a.left(colon);
        bool ok = false;
        const uint p = a.mid(colon + 1).toUInt(&ok);
        if (ok && p > 0 && p < 65536)
            port_ = static_cast<quint16>(p);
    } else if (!a.isEmpty()) {
        host_ = a;
    }
    retry_.setInterval(5000);
    connect(&retry_, &QTimer::timeout, this, &GpsdClient::connectNow);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        retry_.stop();
        socket_.write("?WATCH={\"enable\":true,\"json\":true};\n");
    });
    connect(&socket_, &QTcpSocket::readyRead, this, &GpsdClient::readReports);
    connect(&socket_, &QTcpSocket::disconnected, this, &GpsdClient::lost);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &GpsdClient::lost);
}

void GpsdClient::start() {
    connectNow();
}

void GpsdClient::connectNow() {
    // A connection is started only from the unconnected state, so retry ticks during a pending
    // attempt do nothing.
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        return;
    // Bytes left from the previous connection are dropped so that a half line cannot join the new
    // stream.
    pending_.clear();
    socket_.connectToHost(host_, port_);
}

void GpsdClient::lost() {
    setFix(false);
    // After errorOccurred the socket may still be in a connecting or connected state; abort
    // returns it to unconnected so that connectNow can try again.
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.abort();
    if (!retry_.isActive())
        retry_.start();
}

void GpsdClient::setFix(bool fix) {
    if (fix == fix_)
        return;
    fix_ = fix;
    Q_EMIT fixChanged(fix);
}

void GpsdClient::readReports() {
    pending_ += socket_.readAll();
    qsizetype end;
    // Only complete lines are parsed; a partial line stays in pending_ until the rest arrives with
    // the next readyRead.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        // A line that is not valid JSON yields an empty object, and the class test then skips it.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QLatin1String("class")).toString() != QLatin1String("TPV"))
            continue;
        // Mode 2 is a 2D fix, 3 a 3D fix; below that gpsd has no position.
        const int mode = o.value(QLatin1String("mode")).toInt();
        const QJsonValue lat = o.value(QLatin1String("lat"));
        const QJsonValue lon = o.value(QLatin1String("lon"));
        if (mode >= 2 && lat.isDouble() && lon.isDouble() && std::isfinite(lat.toDouble()) &&
            std::isfinite(lon.toDouble()) && std::fabs(lat.toDouble()) <= 90 &&
            std::fabs(lon.toDouble()) <= 180) {
            latitude_ = lat.toDouble();
            longitude_ = lon.toDouble();
            setFix(true);
        } else if (mode == 1) {
            setFix(false);
        }
    }
    // More than 64 KiB buffered without a newline is treated as a broken stream and resets the
    // connection.
    if (pending_.size() > kMaxLine)
        lost();
}

} // namespace salatrix
