// The download window: a download's progress, and the post it becomes.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class DownloadWindow;
}

namespace lorestash {

class DownloadWindow : public QWidget {
    Q_OBJECT
public:
    explicit DownloadWindow(QWidget* parent = nullptr);
    ~DownloadWindow() override;
    Ui::DownloadWindow& ui() { return *ui_; }

    // Runs in place of closing when the user closes the window (its close box, Escape in a
    // sheet, the Close command): the controller asks its questions and hides the window.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::DownloadWindow> ui_;
};

} // namespace lorestash
