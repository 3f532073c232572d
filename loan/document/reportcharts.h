// The report tabs' three pie charts as picture files, drawn as the loan window draws them.
#pragma once

#include "loan/document/loanreports.h"

#include <QString>

namespace quillo {

// Writes pieA.png (payment breakdown), pieB.png (ownership) and pieC.png (payments progress),
// 400 x 300 pixels each, into folder (created when missing). Needs a QGuiApplication.
bool writeReportCharts(const LoanReports& reports, const QString& folder, QString* error);

} // namespace quillo
