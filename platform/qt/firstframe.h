// Work that can wait until a window is on screen: a program shows its first window, then builds
// what is not yet seen (other windows, panels, sheets, large data).
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QLineEdit;
class QObject;
class QTabWidget;
class QWidget;

namespace platform {

// Runs then, while context lives, once the shown window has been drawn on screen for the first
// time (or after two seconds, should the screen never show it); at the next turn of the event
// loop when it is already on screen.
void whenFirstDrawn(QWidget* window, QObject* context, std::function<void()> then);

// For work a window starts as it is made: when the window is shown before the event loop next
// turns (a program's first window), runs then once it has been drawn, as whenFirstDrawn; a window
// not shown by that turn (one made and driven without a screen) runs then at that turn.
void whenShownAndDrawn(QWidget* window, QObject* context, std::function<void()> then);

// Gives a search field its clear button once its window has been shown and drawn. The button
// shows only once there is text, and its icon is the first picture a window would load (the
// picture plugins and the icon theme are read for it). A screen reader names the button
// accessibleName when one is given.
void enableClearButtonWhenDrawn(QLineEdit* field, const QString& accessibleName = {});

// For tab pages made when first needed: sets up a Designer form of tab pages on a tab widget of
// its own and moves each page into the widget placeFor names for it, which it then fills edge to
// edge. A window keeps light stand-ins in its tabs until then.
void placePages(const std::function<void(QTabWidget* made)>& setupUi,
                const std::function<QWidget*(QWidget* page)>& placeFor);
template <class Form>
std::unique_ptr<Form> makePages(const std::function<QWidget*(QWidget* page)>& placeFor) {
    auto form = std::make_unique<Form>();
    placePages([&form](QTabWidget* made) { form->setupUi(made); }, placeFor);
    return form;
}

} // namespace platform
