/*
 * Maps 1-based month numbers and prayer indices to fixed English names. Any number out of range
 * gives an empty QString rather than an error.
 */
#include "prayer/app/texts.h"

#include <array>

namespace salatrix::texts {

namespace {
// Month 1 reads list[0] and month 12 reads list[11]; 0 or 13 gives an empty string.
QString pick(const std::array<const char*, 12>& list, int month) {
    return month >= 1 && month <= 12 ? QString::fromUtf8(list[static_cast<std::size_t>(month - 1)])
                                     : QString();
}
} // namespace

QString gregorianMonth(int month) {
    static const std::array<const char*, 12> names = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};
    return pick(names, month);
}

QString islamicMonth(int month) {
    static const std::array<const char*, 12> names = {
        "Muharram", "Safar",   "Rabi' al-Awwal", "Rabi' al-Thani", "Jumada al-Awwal", "Jumada al-Thani",
        "Rajab",    "Sha'ban", "Ramadan",        "Shawwal",        "Dhu al-Qi'dah",   "Dhu al-Hijjah"};
    return pick(names, month);
}

// A 0-based index that includes Shuruq; this is the order of the times in a month table row.
QString prayerName(int index) {
    static const std::array<const char*, 6> names = {"Fajr", "Shuruq", "Zohr", "Asr", "Maghrib", "Isha"};
    return index >= 0 && index < 6 ? QString::fromLatin1(names[static_cast<std::size_t>(index)]) : QString();
}

// Here the index is 1-based and skips Shuruq, so 1 means Fajr, while prayerName(1) is Shuruq.
// Indices 2 to 5 name the same prayers in both. For example, 4 gives "It is time for the Maghrib
// prayer."
QString noticeText(int index) {
    static const std::array<const char*, 5> names = {"Fajr", "Zohr", "Asr", "Maghrib", "Isha"};
    if (index < 1 || index > 5)
        return QString();
    return QStringLiteral("It is time for the %1 prayer.")
        .arg(QLatin1String(names[static_cast<std::size_t>(index - 1)]));
}

} // namespace salatrix::texts
