// The sheet of the template editor in which one template is added or edited.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TemplateSheet;
}

namespace lorestash {

class TemplateSheet : public QDialog {
    Q_OBJECT
public:
    explicit TemplateSheet(QWidget* parent = nullptr);
    ~TemplateSheet() override;
    Ui::TemplateSheet& ui() { return *ui_; }

    // Runs in place of closing when the user closes the window (its close box, Escape in a
    // sheet, the Close command): the controller asks its questions and hides the window.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    std::unique_ptr<Ui::TemplateSheet> ui_;
};

} // namespace lorestash
