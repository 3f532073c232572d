// The anchor of the first-window benchmark: the least a Qt desktop program shows, one main
// window with a label, built and shown the usual way.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Hello"));
    window.setCentralWidget(new QLabel(QStringLiteral("Hello, world"), &window));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
