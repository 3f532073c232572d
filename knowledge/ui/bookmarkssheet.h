// The bookmarks sheet of the web window: posts of the knowledge base or a browser's bookmarks.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class BookmarksSheet;
}

namespace lorestash {

class BookmarksSheet : public QDialog {
    Q_OBJECT
public:
    explicit BookmarksSheet(QWidget* parent = nullptr);
    ~BookmarksSheet() override;
    Ui::BookmarksSheet& ui() { return *ui_; }

    // Runs in place of closing when the user closes the window (its close box, Escape in a
    // sheet, the Close command): the controller asks its questions and hides the window.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    std::unique_ptr<Ui::BookmarksSheet> ui_;
};

} // namespace lorestash
