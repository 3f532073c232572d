// The bookmark window, in which the page of the web window becomes a post.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class BookmarkWindow;
}

namespace lorestash {

class BookmarkWindow : public QWidget {
    Q_OBJECT
public:
    explicit BookmarkWindow(QWidget* parent = nullptr);
    ~BookmarkWindow() override;
    Ui::BookmarkWindow& ui() { return *ui_; }

    // Runs in place of closing when the user closes the window (its close box, Escape in a
    // sheet, the Close command): the controller asks its questions and hides the window.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::BookmarkWindow> ui_;
};

} // namespace lorestash
