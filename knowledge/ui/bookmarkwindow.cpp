/*
 * Builds the bookmark window from its form; the form object is freed with the window.
 */
#include "knowledge/ui/bookmarkwindow.h"

#include "ui_bookmarkwindow.h"

namespace lorestash {

BookmarkWindow::BookmarkWindow(QWidget* parent)
    : Closable<QWidget>(parent), ui_(std::make_unique<Ui::BookmarkWindow>()) {
    ui_->setupUi(this);
}

BookmarkWindow::~BookmarkWindow() = default;

} // namespace lorestash
