// What a Lorestash window does when the user closes it (its close box, Escape in a sheet, the
// Close command): it asks its controller, which puts its questions and hides the window.
#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <functional>

namespace lorestash {

template <class Base>
class Closable : public Base {
public:
    using Base::Base;

    // Runs in place of closing; without it the window closes as any other.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!onClose) {
            Base::closeEvent(event);
            return;
        }
        event->ignore();
        onClose();
    }
};

class ClosableDialog : public Closable<QDialog> {
public:
    using Closable<QDialog>::Closable;

protected:
    void reject() override {
        if (onClose)
            onClose();
        else
            QDialog::reject();
    }
};

} // namespace lorestash
