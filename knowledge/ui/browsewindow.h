// The browse window: the post table, the category popup and table, the search field, the
// toolbar and the menus.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <QMainWindow>
#include <memory>

namespace Ui {
class BrowseWindow;
}

namespace lorestash {

class BrowseWindow : public Closable<QMainWindow> {
    Q_OBJECT
public:
    explicit BrowseWindow(QWidget* parent = nullptr);
    ~BrowseWindow() override;
    Ui::BrowseWindow& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::BrowseWindow> ui_;
};

} // namespace lorestash
