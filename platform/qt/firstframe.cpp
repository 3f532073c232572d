/*
 * Defers work until a window has actually been drawn. whenFirstDrawn queues the work for the next
 * turn of the event loop when the window has no native handle or is already exposed. Otherwise it
 * attaches a FirstDrawn filter to the QWindow, which fires on the first exposed Expose event or
 * after 2000 ms. FirstShown covers widgets that are not yet visible: it waits for their Show event
 * and then hands over to whenFirstDrawn. placePages moves Designer tab pages into holders that the
 * caller chooses.
 */
#include "platform/qt/firstframe.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace platform {

namespace {

// Waits on a window for its first expose: the window draws itself while handling it, so what
// is queued after it runs once the frame is out.
class FirstDrawn : public QObject {
public:
    // The waiter is a child of the QWindow, so it is deleted with the window. The two-second timer
    // makes then run, or be dropped, even if no Expose arrives.
    FirstDrawn(QWindow* window, QObject* context, std::function<void()> then)
        : QObject(window), context_(context), then_(std::move(then)) {
        window->installEventFilter(this);
        QTimer::singleShot(2000, this, &FirstDrawn::fire);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QTimer::singleShot(0, this, &FirstDrawn::fire);
        return false;
    }

private:
    void fire() {
        // fired_ guards against both the timeout and an expose firing, and against repeated Expose
        // events before deleteLater takes effect.
        if (fired_)
            return;
        fired_ = true;
        // context_ is a QPointer, so a destroyed context drops then instead of calling it.
        if (context_)
            then_();
        deleteLater();
    }

    QPointer<QObject> context_;
    std::function<void()> then_;
    bool fired_ = false;
};

// Waits on a widget that is not yet shown for its first show.
class FirstShown : public QObject {
public:
    FirstShown(QWidget* window, QObject* context, std::function<void()> then)
        : QObject(context), then_(std::move(then)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The exchange empties then_, so a second Show arriving before deleteLater takes effect is
        // ignored. parent() hands context on to whenFirstDrawn.
        if (event->type() == QEvent::Show && then_) {
            watched->removeEventFilter(this);
            whenFirstDrawn(static_cast<QWidget*>(watched), parent(), std::exchange(then_, {}));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

void enableClearButtonWhenDrawn(QLineEdit* field, const QString& accessibleName) {
    QWidget* window = field->window();
    // Both paths below use field as the context, so enable never runs after field is destroyed.
    auto enable = [field, accessibleName] {
        field->setClearButtonEnabled(true);
        if (!accessibleName.isEmpty())
            for (QToolButton* clear : field->findChildren<QToolButton*>())
                clear->setAccessibleName(accessibleName);
    };
    if (window->isVisible())
        whenFirstDrawn(window, field, enable);
    else
        new FirstShown(window, field, enable);
}

void whenFirstDrawn(QWidget* window, QObject* context, std::function<void()> then) {
    QWindow* handle = window->windowHandle();
    // Without a native handle there is nothing to wait on. That case and an already exposed window
    // both run then at the next loop turn, still tied to context.
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, context, std::move(then));
        return;
    }
    new FirstDrawn(handle, context, std::move(then));
}

void whenShownAndDrawn(QWidget* window, QObject* context, std::function<void()> then) {
    // The visibility check is deferred one turn, so a window shown later in this same turn counts
    // as visible. A deleted window makes then run directly.
    QTimer::singleShot(0, context,
                       [window = QPointer<QWidget>(window), context, then = std::move(then)]() mutable {
                           if (window && window->isVisible())
                               whenFirstDrawn(window, context, std::move(then));
                           else
                               then();
                       });
}

void placePages(const std::function<void(QTabWidget* made)>& setupUi,
                const std::function<QWidget*(QWidget* page)>& placeFor) {
    // A temporary tab widget on the stack. Each page is detached and given a new parent before
    // made is destroyed, so only the empty tab widget is freed.
    QTabWidget made;
    setupUi(&made);
    while (made.count() > 0) {
        QWidget* page = made.widget(0);
        // removeTab does not delete the page and moves the next page to index 0, so the loop ends
        // once every page has been moved.
        made.removeTab(0);
        auto* layout = new QVBoxLayout(placeFor(page));
        // Zero margins let the page fill its holder edge to edge.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
    }
}

} // namespace platform
