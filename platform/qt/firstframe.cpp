#include "platform/qt/firstframe.h"

#include <QEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

class FirstFrameWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window draws itself while it handles its first expose; the line goes out once that
        // handling is over and the drawing has been handed to the display.
        if (event->type() == QEvent::Expose && !seen_) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isTopLevel() && window->isExposed()) {
                seen_ = true;
                QTimer::singleShot(0, [] {
                    std::fputs("first frame\n", stdout);
                    std::fflush(stdout);
                    // Nothing after the first frame is measured; leave without tearing down.
                    std::_Exit(0);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

void exitAfterFirstFrameWhenAsked(QGuiApplication& app) {
    if (qEnvironmentVariableIsEmpty("ZV_EXIT_AFTER_FIRST_FRAME"))
        return;
    app.installEventFilter(new FirstFrameWatch(&app));
}

} // namespace platform
