// The browse window: the post table, the category popup and table, the search field, the
// toolbar and the menus.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

namespace Ui {
class BrowseWindow;
}

namespace lorestash {

class BrowseWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit BrowseWindow(QWidget* parent = nullptr);
    ~BrowseWindow() override;
    Ui::BrowseWindow& ui() { return *ui_; }

    // Runs in place of closing when the user closes the window (its close box, Escape in a
    // sheet, the Close command): the controller asks its questions and hides the window.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::BrowseWindow> ui_;
};

} // namespace lorestash
