// The side calculators' windows, reached from the Calculators menu. Each panel keeps its
// fields in its core (loan/calculators/) under the outlet names, which are also the object
// names of its widgets, so values move between them by name.
#pragma once

#include <QString>
#include <utility>
#include <vector>

class QWidget;

namespace quillo {

class Preferences;

// The panels by object name, with their menu titles.
const std::vector<std::pair<QString, QString>>& calculatorPanelTitles();
// A new window of the named panel, reading preferences (which must outlive it); nullptr for an
// unknown name.
QWidget* makeCalculatorPanel(const QString& name, const Preferences& preferences);

} // namespace quillo
