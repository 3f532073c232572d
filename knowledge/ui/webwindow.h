// The web window: the page, its address and web search fields and the navigation buttons.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class WebWindow;
}

namespace lorestash {

class WebWindow : public QWidget {
    Q_OBJECT
public:
    explicit WebWindow(QWidget* parent = nullptr);
    ~WebWindow() override;
    Ui::WebWindow& ui() { return *ui_; }

    // Runs in place of closing when the user closes the window (its close box, Escape in a
    // sheet, the Close command): the controller asks its questions and hides the window.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::WebWindow> ui_;
};

} // namespace lorestash
