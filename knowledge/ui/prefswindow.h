// The preferences window: the data folder, the web window's start page and search service.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <memory>

namespace Ui {
class PrefsWindow;
}

namespace lorestash {

class PrefsWindow : public ClosableDialog {
    Q_OBJECT
public:
    explicit PrefsWindow(QWidget* parent = nullptr);
    ~PrefsWindow() override;
    Ui::PrefsWindow& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::PrefsWindow> ui_;
};

} // namespace lorestash
