// Names for the small controls Qt adds by itself (a line edit's clear button, a toolbar's
// extension button, an editable combo box's text field), which have no label of their own and
// so would say nothing to a screen reader.
#pragma once

class QWidget;

namespace lorestash {

void nameHelperButtons(QWidget* window);

} // namespace lorestash
