// The bookmarks sheet of the web window: posts of the knowledge base or a browser's bookmarks.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <memory>

namespace Ui {
class BookmarksSheet;
}

namespace lorestash {

class BookmarksSheet : public ClosableDialog {
    Q_OBJECT
public:
    explicit BookmarksSheet(QWidget* parent = nullptr);
    ~BookmarksSheet() override;
    Ui::BookmarksSheet& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::BookmarksSheet> ui_;
};

} // namespace lorestash
