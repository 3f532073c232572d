// PreferencesWindow: the window of the program's Preferences (loan/document/preferences.h). Each
// control is named after its key; a change takes effect at once, Revert and Defaults reset the
// controls, and closing the window applies the display settings to every open loan window.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class PreferencesWindow;
}

namespace quillo {

class Preferences;

class PreferencesWindow : public QDialog {
    Q_OBJECT
public:
    // Edits preferences, which must outlive the window.
    explicit PreferencesWindow(Preferences& preferences, QWidget* parent = nullptr);
    ~PreferencesWindow() override;

    void showPanel();
    void updateUI();
    void miscChanged();
    void fieldDateFormatButtonChanged();
    void revert();
    void revertToDefault();
    void windowWillClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    Preferences& preferences_;
    std::unique_ptr<Ui::PreferencesWindow> ui_;
    bool updating_ = false;
};

} // namespace quillo
