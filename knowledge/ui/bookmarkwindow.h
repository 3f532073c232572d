// The bookmark window, in which the page of the web window becomes a post.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <QWidget>
#include <memory>

namespace Ui {
class BookmarkWindow;
}

namespace lorestash {

class BookmarkWindow : public Closable<QWidget> {
    Q_OBJECT
public:
    explicit BookmarkWindow(QWidget* parent = nullptr);
    ~BookmarkWindow() override;
    Ui::BookmarkWindow& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::BookmarkWindow> ui_;
};

} // namespace lorestash
