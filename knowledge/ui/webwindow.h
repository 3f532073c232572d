// The web window: the page, its address and web search fields and the navigation buttons.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <QWidget>
#include <memory>

namespace Ui {
class WebWindow;
}

namespace lorestash {

class WebWindow : public Closable<QWidget> {
    Q_OBJECT
public:
    explicit WebWindow(QWidget* parent = nullptr);
    ~WebWindow() override;
    Ui::WebWindow& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::WebWindow> ui_;
};

} // namespace lorestash
