// The position from gpsd, the GPS service of Linux, over its JSON protocol (by default on
// localhost:2947). The client watches the reports and knows a fix while gpsd answers with a
// position; it reconnects now and then while gpsd is not there.
#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

namespace salatrix {

class GpsdClient : public QObject {
    Q_OBJECT
public:
    // "host:port", "host" or ":port"; empty for localhost:2947.
    explicit GpsdClient(const QString& address = {}, QObject* parent = nullptr);

    // Connects and keeps trying every few seconds while gpsd is not there.
    void start();
    bool hasFix() const { return fix_; }
    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    QString host() const { return host_; }
    quint16 port() const { return port_; }

Q_SIGNALS:
    // A position became available, or went away.
    void fixChanged(bool hasFix);

private:
    void connectNow();
    void readReports();
    void lost();
    void setFix(bool fix);

    QString host_;
    quint16 port_ = 2947;
    QTcpSocket socket_;
    QTimer retry_;
    QByteArray pending_;
    bool fix_ = false;
    double latitude_ = 0;
    double longitude_ = 0;
};

} // namespace salatrix
