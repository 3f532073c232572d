/*
 * Keeps the factory the web module registers, and loads that module on the first make when no
 * factory has been set.
 */
#include "assets/ui/webviewer.h"

#include "platform/qt/webmodule.h"

#include <QCoreApplication>

namespace tallymere {

namespace {
WebViewer::Factory factory = nullptr;
}

void WebViewer::setFactory(Factory f) {
    factory = f;
}

std::unique_ptr<WebViewer> WebViewer::make(QWidget* container, QString* error) {
    // A module that loads but registers no factory is reported here.
    if (!factory && platform::loadWebModule(QStringLiteral("tallymere_web"), error) && !factory && error)
        *error = QCoreApplication::translate("tallymere", "The web module has no viewer.");
    return factory ? factory(container) : nullptr;
}

} // namespace tallymere
