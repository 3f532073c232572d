// Tallymere on the command line: info, export, report and schedule, on the same core as the
// window.
#pragma once

#include "platform/qt/program.h"

#include <vector>

namespace tallymere {

std::vector<platform::Subcommand> subcommands();

// The subcommands that draw (fonts, pictures, PDF) and so want a GUI application; main() runs
// them under the offscreen platform.
bool needsGuiApplication(const QString& subcommand);

} // namespace tallymere
