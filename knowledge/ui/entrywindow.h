// The entry window, where a new post is written.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class EntryWindow;
}

namespace lorestash {

class EntryWindow : public QWidget {
    Q_OBJECT
public:
    explicit EntryWindow(QWidget* parent = nullptr);
    ~EntryWindow() override;
    Ui::EntryWindow& ui() { return *ui_; }

    // Runs in place of closing when the user closes the window (its close box, Escape in a
    // sheet, the Close command): the controller asks its questions and hides the window.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::EntryWindow> ui_;
};

} // namespace lorestash
