#include "knowledge/ui/windowhelpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace lorestash {

void beep() {
    platform::Services::alerts().beep();
}

int ask(QWidget* parent, const QString& title, const QString& message, const QStringList& buttons,
        platform::Alert::Style style) {
    platform::Alert alert;
    alert.title = title;
    alert.message = message;
    alert.buttons = buttons;
    alert.style = style;
    alert.sheet = true;
    alert.parent = parent;
    return platform::Services::alerts().runAlert(alert);
}

void inform(QWidget* parent, const QString& title, const QString& message, platform::Alert::Style style) {
    ask(parent, title, message, {QCoreApplication::translate("lorestash", "OK")}, style);
}

void setItems(QComboBox* combo, const QStringList& items) {
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
}

void setComboItems(QComboBox* combo, const QStringList& items, const QString& text) {
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

void setTemplateControls(QComboBox* popup, QPushButton* button, bool anyTemplates) {
    popup->setEnabled(anyTemplates);
    button->setEnabled(anyTemplates);
    popup->setToolTip(anyTemplates ? QCoreApplication::translate("lorestash", "Choose template") : QString());
    button->setToolTip(anyTemplates ? QCoreApplication::translate("lorestash", "Add chosen template")
                                    : QString());
}

void present(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {

// Waits on a window for its first expose: the window draws itself while handling it, so what
// is queued after it runs once the frame is out.
class FirstDrawn : public QObject {
public:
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
        if (fired_)
            return;
        fired_ = true;
        if (context_)
            then_();
        deleteLater();
    }

    QPointer<QObject> context_;
    std::function<void()> then_;
    bool fired_ = false;
};

} // namespace

void whenFirstDrawn(QWidget* window, QObject* context, std::function<void()> then) {
    QWindow* handle = window->windowHandle();
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, context, std::move(then));
        return;
    }
    new FirstDrawn(handle, context, std::move(then));
}

} // namespace lorestash
