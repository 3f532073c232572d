// The guide to Lorestash, read inside the program.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <QWidget>
#include <memory>

namespace Ui {
class HelpWindow;
}

namespace lorestash {

class HelpWindow : public Closable<QWidget> {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;
    Ui::HelpWindow& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::HelpWindow> ui_;
};

} // namespace lorestash
