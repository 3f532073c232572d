/*
 * Builds the download window from its form; the form object is freed with the window.
 */
#include "knowledge/ui/downloadwindow.h"

#include "ui_downloadwindow.h"

namespace lorestash {

DownloadWindow::DownloadWindow(QWidget* parent)
    : Closable<QWidget>(parent), ui_(std::make_unique<Ui::DownloadWindow>()) {
    ui_->setupUi(this);
}

DownloadWindow::~DownloadWindow() = default;

} // namespace lorestash
