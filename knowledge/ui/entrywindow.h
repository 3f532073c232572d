// The entry window, where a new post is written.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <QWidget>
#include <memory>

namespace Ui {
class EntryWindow;
}

namespace lorestash {

class EntryWindow : public Closable<QWidget> {
    Q_OBJECT
public:
    explicit EntryWindow(QWidget* parent = nullptr);
    ~EntryWindow() override;
    Ui::EntryWindow& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::EntryWindow> ui_;
};

} // namespace lorestash
