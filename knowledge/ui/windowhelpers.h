// Small steps every Lorestash window controller takes: beeps, questions and notes through the
// platform's alerts, filling combo boxes and template controls, bringing a window forward.
#pragma once

#include "platform/services.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QObject;
class QPushButton;
class QWidget;

namespace lorestash {

void beep();
// A question as a sheet on parent, the first button the default; the index of the answer.
int ask(QWidget* parent, const QString& title, const QString& message, const QStringList& buttons,
        platform::Alert::Style style = platform::Alert::Style::Critical);
// A note with one button as a sheet on parent.
void inform(QWidget* parent, const QString& title, const QString& message,
            platform::Alert::Style style = platform::Alert::Style::Informational);
// Replaces a popup's items, without telling anyone.
void setItems(QComboBox* combo, const QStringList& items);
// A combo box of free text plus a list: new items, and the text given in its field.
void setComboItems(QComboBox* combo, const QStringList& items, const QString& text);
// A template popup and its button: enabled, with their tooltips, only when there are templates.
void setTemplateControls(QComboBox* popup, QPushButton* button, bool anyTemplates);
void present(QWidget* window);

} // namespace lorestash
