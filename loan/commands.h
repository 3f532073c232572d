// Quillo on the command line.
// The loan document: solve, schedule, report, totals and info.
// The side calculators:
//   quillo calc NAME [--FIELD VALUE ...] [--example] [--choice TITLE]
// runs one panel's calculate action (or its example) on the given field values and prints
// every field as "outletName<TAB>text", as the panel would show it. An alert goes to stderr as
// "TITLE: MESSAGE" and the exit status is 1.
#pragma once

#include "platform/commandline.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace quillo {

std::vector<platform::Subcommand> subcommands();

} // namespace quillo
