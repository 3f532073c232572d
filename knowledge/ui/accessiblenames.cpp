#include "accessiblenames.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace lorestash {

void nameHelperButtons(QWidget* window) {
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
