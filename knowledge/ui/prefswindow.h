// The preferences window: the data folder, the web window's start page and search service.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class PrefsWindow;
}

namespace lorestash {

class PrefsWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrefsWindow(QWidget* parent = nullptr);
    ~PrefsWindow() override;
    Ui::PrefsWindow& ui() { return *ui_; }

    // Runs in place of closing when the user closes the window (its close box, Escape in a
    // sheet, the Close command): the controller asks its questions and hides the window.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    std::unique_ptr<Ui::PrefsWindow> ui_;
};

} // namespace lorestash
