// The detail viewer's page view. It is a web view (QtWebEngine) made by the tallymere_web module,
// which the window loads when the viewer is first shown, so that the engine is not loaded before
// the first window; as it loads, the module hands its factory to WebViewer::setFactory.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QUrl;
class QWebEngineView;
class QWidget;

namespace tallymere {

class WebViewer {
public:
    virtual ~WebViewer() = default;

    virtual QWebEngineView* view() const = 0;
    virtual void setHtml(const QString& html) = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void reload() = 0;
    // Prints the page; done runs once the printer is no longer used.
    virtual void print(QPrinter* printer, std::function<void()> done) = 0;

    // Makes a viewer whose view fills container (which has a layout).
    using Factory = std::unique_ptr<WebViewer> (*)(QWidget* container);
    static void setFactory(Factory factory);
    // The module's viewer, after loading the module if need be; null when it can not be loaded
    // (then *error says why).
    static std::unique_ptr<WebViewer> make(QWidget* container, QString* error);
};

} // namespace tallymere
