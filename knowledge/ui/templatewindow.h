// The template editor's window: the table of templates and its buttons.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TemplateWindow;
}

namespace lorestash {

class TemplateWindow : public QWidget {
    Q_OBJECT
public:
    explicit TemplateWindow(QWidget* parent = nullptr);
    ~TemplateWindow() override;
    Ui::TemplateWindow& ui() { return *ui_; }

    // Runs in place of closing when the user closes the window (its close box, Escape in a
    // sheet, the Close command): the controller asks its questions and hides the window.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::TemplateWindow> ui_;
};

} // namespace lorestash
