// Quillo's loan document on the command line: solve, schedule, report, totals and info.
#pragma once

#include "platform/qt/program.h"

#include <vector>

namespace quillo {

std::vector<platform::Subcommand> documentSubcommands();

} // namespace quillo
