// Salatrix's own texts: month names of both calendars, prayer names, the countdown's words, the
// notices and the month table export's title and heading.
#pragma once

#include <QString>

namespace salatrix::texts {

QString gregorianMonth(int month); // 1-12, "January"
QString islamicMonth(int month);   // 1-12, "Muharram"
QString prayerName(int index);     // 0-5: Fajr, Shuruq, Zohr, Asr, Maghrib, Isha

// The countdown words.
inline QString hour() {
    return QStringLiteral("hour");
}
inline QString hours() {
    return QStringLiteral("hours");
}
inline QString minute() {
    return QStringLiteral("minute");
}
inline QString minutes() {
    return QStringLiteral("minutes");
}

// The notice shown at a prayer time: its header, and the text for prayer index 1-5 (Fajr, Zohr,
// Asr, Maghrib, Isha).
inline QString noticeHeader() {
    return QStringLiteral("Time for prayer");
}
QString noticeText(int index);

// The month table export.
inline QString exportTitle() {
    return QStringLiteral("Prayer times");
}
inline QString exportHeading() {
    return QStringLiteral("Date,Fajr,Shuruq,Zohr,Asr,Maghrib,Isha");
}

} // namespace salatrix::texts
