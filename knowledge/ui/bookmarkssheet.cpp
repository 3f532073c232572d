/*
 * Builds the bookmarks sheet from its form and frees the form with the sheet.
 */
#include "knowledge/ui/bookmarkssheet.h"

#include "ui_bookmarkssheet.h"

namespace lorestash {

BookmarksSheet::BookmarksSheet(QWidget* parent)
    : ClosableDialog(parent), ui_(std::make_unique<Ui::BookmarksSheet>()) {
    ui_->setupUi(this);
}

BookmarksSheet::~BookmarksSheet() = default;

} // namespace lorestash
