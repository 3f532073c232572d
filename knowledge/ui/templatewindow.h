// The template editor's window: the table of templates and its buttons.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TemplateWindow;
}

namespace lorestash {

class TemplateWindow : public Closable<QWidget> {
    Q_OBJECT
public:
    explicit TemplateWindow(QWidget* parent = nullptr);
    ~TemplateWindow() override;
    Ui::TemplateWindow& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::TemplateWindow> ui_;
};

} // namespace lorestash
