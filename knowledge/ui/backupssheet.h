// The sheet that lists the kept knowledge bases for "Restore from Backup…".
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <memory>

namespace Ui {
class BackupsSheet;
}

namespace lorestash {

class BackupsSheet : public ClosableDialog {
    Q_OBJECT
public:
    explicit BackupsSheet(QWidget* parent = nullptr);
    ~BackupsSheet() override;
    Ui::BackupsSheet& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::BackupsSheet> ui_;
};

} // namespace lorestash
