// The view window: one post, read-only until Edit makes it editable.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class ViewWindow;
}

namespace lorestash {

class ViewWindow : public QWidget {
    Q_OBJECT
public:
    explicit ViewWindow(QWidget* parent = nullptr);
    ~ViewWindow() override;
    Ui::ViewWindow& ui() { return *ui_; }

    // Runs in place of closing when the user closes the window (its close box, Escape in a
    // sheet, the Close command): the controller asks its questions and hides the window.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::ViewWindow> ui_;
};

} // namespace lorestash
