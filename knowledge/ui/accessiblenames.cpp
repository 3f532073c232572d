#include "knowledge/ui/accessiblenames.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace lorestash {

namespace {

// The text of the label whose buddy w is, as a screen reader says it: without the mnemonic's
// "&" and the closing colon.
QString labelOf(QWidget* window, QWidget* w) {
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == w) {
            QString text = label->text();
            text.remove(QLatin1Char('&'));
            if (text.endsWith(QLatin1Char(':')))
                text.chop(1);
            return text;
        }
    return {};
}

} // namespace

void nameHelperButtons(QWidget* window) {
    // An editable combo box's text field is a control of its own: it says what the box says.
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        if (QLineEdit* edit = combo->lineEdit(); edit && edit->accessibleName().isEmpty()) {
            const QString name =
                combo->accessibleName().isEmpty() ? labelOf(window, combo) : combo->accessibleName();
            if (!name.isEmpty())
                edit->setAccessibleName(name);
        }
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        for (QToolButton* button : edit->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (button->accessibleName().isEmpty())
                button->setAccessibleName(QCoreApplication::translate("lorestash", "Clear"));
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QToolButton* button : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (button->accessibleName().isEmpty() && button->text().isEmpty())
                button->setAccessibleName(QCoreApplication::translate("lorestash", "More tools"));
}

} // namespace lorestash
