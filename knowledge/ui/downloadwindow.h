// The download window: a download's progress, and the post it becomes.
// The controller owns the window and reaches its fields (the .ui's objectNames) through ui().
#pragma once

#include "knowledge/ui/closable.h"

#include <QWidget>
#include <memory>

namespace Ui {
class DownloadWindow;
}

namespace lorestash {

class DownloadWindow : public Closable<QWidget> {
    Q_OBJECT
public:
    explicit DownloadWindow(QWidget* parent = nullptr);
    ~DownloadWindow() override;
    Ui::DownloadWindow& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::DownloadWindow> ui_;
};

} // namespace lorestash
