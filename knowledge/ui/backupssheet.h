// The sheet that lists the kept knowledge bases for "Restore from Backup…".
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class BackupsSheet;
}

namespace lorestash {

class BackupsSheet : public QDialog {
    Q_OBJECT
public:
    explicit BackupsSheet(QWidget* parent = nullptr);
    ~BackupsSheet() override;
    Ui::BackupsSheet& ui() { return *ui_; }

    // Runs in place of closing when the user closes the window (its close box, Escape in a
    // sheet, the Close command): the controller asks its questions and hides the window.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    std::unique_ptr<Ui::BackupsSheet> ui_;
};

} // namespace lorestash
