// The plain Qt window that programs' first windows are measured against: a main window with one
// line of text, shown as soon as the application exists.
#include "platform/qt/firstframe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::exitAfterFirstFrameWhenAsked(app);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Hello, world")));
    window.resize(900, 560);
    window.show();
    return QApplication::exec();
}
