// The guide to Lorestash, written as a PDF file from its text in the program's resources.
#pragma once

#include <QString>

namespace lorestash {

// Makes the program's resources (the guide's text, the web window's start page) available; the
// library that holds them is linked statically.
void initResources();

// Writes the guide to path (replacing the file atomically); false when it could not be written.
bool writeQuickGuide(const QString& path);

} // namespace lorestash
