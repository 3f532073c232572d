// PreferencesWindow: the window of the program's Preferences (loan/document/preferences.h). Each
// control is named after its key; a change takes effect at once, Revert and Defaults reset the
// controls, and closing the window applies the display settings to every open loan window.
#pragma once

#include "platform/qt/preferencespanel.h"

#include <memory>

namespace Ui {
class PreferencesWindow;
}

namespace quillo {

class Preferences;

class PreferencesWindow : public platform::PreferencesPanel {
    Q_OBJECT
public:
    // Edits preferences, which must outlive the window.
    explicit PreferencesWindow(Preferences& preferences, QWidget* parent = nullptr);
    ~PreferencesWindow() override;

    void updateUI() override;
    void miscChanged() override;
    void fieldDateFormatButtonChanged() override;
    void windowWillClose() override;

protected:
    void takeValuesInForce() override;
    void takeValuesBeforeChanges() override;
    void takeFactoryValues() override;

private:
    Preferences& preferences_;
    std::unique_ptr<Ui::PreferencesWindow> ui_;
    bool updating_ = false;
};

} // namespace quillo
