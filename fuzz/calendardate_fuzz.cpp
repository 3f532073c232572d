// Dates typed by the user or read from files go through the parser: any text, any format.
#include "platform/calendardate.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    const QString all = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The first line is the format, the rest the text.
    const qsizetype cut = all.indexOf(QLatin1Char('\n'));
    const QString format = cut < 0 ? QStringLiteral("%d %b %Y") : all.left(cut);
    const QString text = cut < 0 ? all : all.mid(cut + 1);
    const auto reference = platform::CalendarDate::fromLocal(2024, 3, 15, 10, 30);
    if (auto d = platform::CalendarDate::parse(text, format, reference))
        (void)d->toString(format);
    (void)reference.toString(format);
    return 0;
}
