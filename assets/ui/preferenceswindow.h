// PreferencesWindow: the window of Tallymere's six preferences (assets/core/preferences.h).
// Every change takes effect at once; Revert puts back what the window opened with, Defaults the
// factory values; closing it applies the date format to every open inventory.
#pragma once

#include "platform/qt/preferencespanel.h"

#include <QVariantMap>
#include <memory>

namespace Ui {
class Preferences;
}
namespace platform {
class PreferencesStore;
}

namespace tallymere {

class PreferencesWindow : public platform::PreferencesPanel {
    Q_OBJECT
public:
    explicit PreferencesWindow(platform::PreferencesStore& store, QWidget* parent = nullptr);
    ~PreferencesWindow() override;

    void updateUI() override;
    void miscChanged() override;
    void fieldDateFormatButtonChanged() override;
    void windowWillClose() override;

    const QVariantMap& displayedValues() const { return displayedValues_; }

Q_SIGNALS:
    // The window closed: the documents show dates in the format in force.
    void preferencesApplied();

protected:
    void takeValuesInForce() override;
    void takeValuesBeforeChanges() override;
    void takeFactoryValues() override;

private:
    void commitDisplayedValues();
    QVariantMap valuesInForce() const;

    std::unique_ptr<Ui::Preferences> ui_;
    platform::PreferencesStore& store_;
    QVariantMap displayedValues_;
    QVariantMap openedWith_;
    bool updating_ = false;
};

} // namespace tallymere
