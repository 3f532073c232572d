// The view window: one post, read-only until Edit makes it editable.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <QWidget>
#include <memory>

namespace Ui {
class ViewWindow;
}

namespace lorestash {

class ViewWindow : public Closable<QWidget> {
    Q_OBJECT
public:
    explicit ViewWindow(QWidget* parent = nullptr);
    ~ViewWindow() override;
    Ui::ViewWindow& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::ViewWindow> ui_;
};

} // namespace lorestash
