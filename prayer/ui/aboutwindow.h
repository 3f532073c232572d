// AboutWindow: the program's picture, name, version and credits; one at a time.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class AboutWindow;
}

namespace salatrix {

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;

private:
    std::unique_ptr<Ui::AboutWindow> ui_;
};

} // namespace salatrix
