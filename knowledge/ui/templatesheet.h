// The sheet of the template editor in which one template is added or edited.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <memory>

namespace Ui {
class TemplateSheet;
}

namespace lorestash {

class TemplateSheet : public ClosableDialog {
    Q_OBJECT
public:
    explicit TemplateSheet(QWidget* parent = nullptr);
    ~TemplateSheet() override;
    Ui::TemplateSheet& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::TemplateSheet> ui_;
};

} // namespace lorestash
