// What the main controller asks of the web window's side (KQWebController). That side uses the
// web engine and lives in the lorestash_web module, loaded when the web window is first opened;
// as it loads it hands its factory to LorpostController::setWebSideFactory.
#pragma once

#include <QStringList>
#include <memory>

class QWidget;

namespace lorestash {

class KQWebController;
class LorpostController;

class WebSide {
public:
    virtual ~WebSide() = default;

    // The controller itself, for the code that has the module's classes (tests).
    virtual KQWebController* controller() = 0;

    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    virtual bool isWebWindowVisible() const = 0;
    virtual void applySettings() = 0;
    virtual void showBookmarks() = 0;
    virtual void addBookmark() = 0;
    virtual bool handlesClose(QWidget* active) = 0;
    virtual void offerUnfinishedInput() = 0;
    virtual void refillTemplatePopups(const QStringList& names) = 0;

    using Factory = std::unique_ptr<WebSide> (*)(LorpostController& controller);
};

} // namespace lorestash
