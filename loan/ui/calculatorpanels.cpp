#include "calculatorpanels.h"

namespace quillo {

const std::vector<std::pair<QString, QString>>& calculatorPanelTitles() {
    static const std::vector<std::pair<QString, QString>> t;
    return t;
}

QWidget* makeCalculatorPanel(const QString&) {
    return nullptr;
}

} // namespace quillo
