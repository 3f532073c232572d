// WelcomeSheet: the greeting over the preferences window at the first start.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class WelcomeSheet;
}

namespace salatrix {

class WelcomeSheet : public QDialog {
    Q_OBJECT
public:
    explicit WelcomeSheet(QWidget* parent);
    ~WelcomeSheet() override;

private:
    std::unique_ptr<Ui::WelcomeSheet> ui_;
};

} // namespace salatrix
