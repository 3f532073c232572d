// Salatrix's command line: prayer times, the month table, qibla, the atlas search and the two
// calendar conversions, on the same core as the desktop program.
#pragma once

#include "platform/commandline.h"

#include <vector>

namespace salatrix {

std::vector<platform::Subcommand> subcommands();

} // namespace salatrix
