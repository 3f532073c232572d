// The web engine (QtWebEngine) is the largest library a program may use and it starts OpenGL as
// it loads: the windows that show web pages are built as a module (platform/modules.h), loaded
// the first time such a window is needed.
#pragma once

#include <QString>

namespace platform {

// Readies the process for the web engine (the OpenGL context its pages share with the windows),
// then loads the module named (for example "lorestash_web"), as loadModule does. From the
// thread of the windows.
bool loadWebModule(const QString& name, QString* error = nullptr);

} // namespace platform
