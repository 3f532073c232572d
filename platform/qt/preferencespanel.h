// What the preferences windows of the programs share: a dialog whose changes take effect at once
// and that is done with however it closes, and the small readings and writings of its controls.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <initializer_list>

class QAbstractButton;
class QComboBox;
class QRadioButton;

namespace platform {

class PreferencesPanel : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // Shows the window in front, with the values in force.
    void showPanel();
    // Shows the values the window holds in its controls.
    virtual void updateUI() = 0;
    // A control was changed: its value takes effect.
    virtual void miscChanged() = 0;
    // Shows today's date in the chosen date format.
    virtual void fieldDateFormatButtonChanged() = 0;
    // Revert: the values of before the changes. Defaults: the factory values.
    void revert();
    void revertToDefault();
    // Closing the window in any way (its close box, OK, Escape) applies what it shows.
    virtual void windowWillClose() = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    // The values showPanel, revert and revertToDefault put into the window, before it shows them.
    virtual void takeValuesInForce() = 0;
    virtual void takeValuesBeforeChanges() = 0;
    virtual void takeFactoryValues() = 0;
    // Revert, Defaults and OK.
    void connectButtons(QAbstractButton* revertButton, QAbstractButton* defaultsButton,
                        QAbstractButton* okButton);
};

// Shows text as the combo box's current choice; a text that is none of its items (a format set
// elsewhere) is added, so it still shows.
void showChoice(QComboBox* box, const QString& text);

// The row of a radio group that is on: 0 when none of the later ones is.
int checkedRow(std::initializer_list<const QRadioButton*> rows);
// Calls changed whenever one of the rows is switched on (not when it goes off: the other row's
// switching on says it).
void whenRowChosen(QObject* context, std::initializer_list<QRadioButton*> rows,
                   const std::function<void()>& changed);

// Today's date in format, as the example beside a date format's choice.
QString dateExample(const QString& format);

} // namespace platform
