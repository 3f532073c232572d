// Names for the small buttons Qt adds by itself (a line edit's clear button, a toolbar's
// extension button), which have no text of their own and so say nothing to a screen reader.
#pragma once

class QWidget;

namespace lorestash {

void nameHelperButtons(QWidget* window);

} // namespace lorestash
