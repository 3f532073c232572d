// Quillo on the command line.
// The loan document: solve, schedule, report, totals and info.
// The side calculators:
//   quillo calc NAME [--FIELD VALUE ...] [--example] [--choice TITLE]
// runs one panel's calculate action (or its example) on the given field values and prints
// every field as "outletName<TAB>text", as the panel would show it. An alert goes to stderr as
// "TITLE: MESSAGE" and the exit status is 1.
#pragma once

#include "platform/qt/program.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace quillo {

std::vector<platform::Subcommand> documentSubcommands();

std::vector<platform::Subcommand> calculatorSubcommands();

// The "calc" subcommand on args (those after "calc"): what it prints to stdout and stderr,
// and its exit status (0 done, 1 the panel's alert, 2 a usage error).
int runCalc(const QStringList& args, QString& out, QString& err);

} // namespace quillo
