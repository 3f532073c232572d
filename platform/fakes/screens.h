// What the screen tests of every program check of a window on a real X server: it shows
// without a warning from Qt and every visible widget lies inside it. Header only; the test links
// Qt Widgets and Qt Test.
#pragma once

#include <QAbstractScrollArea>
#include <QDir>
#include <QWidget>
#include <QtTest>

namespace platform::fakes {

// The warnings Qt logged while logWarnings(true) was in force (debug and info messages aside).
inline QStringList& loggedWarnings() {
    static QStringList warnings;
    return warnings;
}

inline void logWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        loggedWarnings() << message;
}

inline void logWarnings(bool on) {
    qInstallMessageHandler(on ? logWarning : nullptr);
}

// The visible widgets that stick out of their top-level window, by object and class name. A
// widget inside a scroll area's view may reach beyond it: it is scrolled into sight.
inline QStringList widgetsOutside(QWidget* window) {
    const auto scrolled = [](QWidget* w) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && area->viewport()->isAncestorOf(w))
                return true;
        return false;
    };
    QStringList out;
    const QRect bounds = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || w->window() != window || scrolled(w))
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!bounds.contains(r))
            out << w->objectName() + QStringLiteral(" ") + QString::fromLatin1(w->metaObject()->className());
    }
    return out;
}

// Shows the window and checks that nothing sticks out of it. With the environment variable
// screenshots set to a folder, a picture of the window is kept there as NAME.png.
inline void checkWindow(QWidget* window, const QString& name, const char* screenshots) {
    window->show();
    QVERIFY2(QTest::qWaitForWindowExposed(window), qPrintable(name));
    QTest::qWait(50);
    const QString folder = qEnvironmentVariable(screenshots);
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    const QStringList out = widgetsOutside(window);
    QVERIFY2(out.isEmpty(), qPrintable(name + QStringLiteral(": ") + out.join(QStringLiteral(", "))));
}

} // namespace platform::fakes
