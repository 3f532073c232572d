// The library's diagnostic lines go to the system log unless a program routes them elsewhere.
#include "finance/zvloanfunctions.h"
#include "platform/services.h"

namespace {

const bool routed = [] {
    zv::setLogHandler(
        [](const std::string& line) { platform::Services::log().write(QString::fromStdString(line)); });
    return true;
}();

} // namespace
