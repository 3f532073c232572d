// Tallymere on the command line: info, export, report and schedule, on the same core as the
// window.
#pragma once

#include "platform/commandline.h"

#include <vector>

namespace tallymere {

std::vector<platform::Subcommand> subcommands();

} // namespace tallymere
