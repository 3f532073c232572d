// Every window of Lorestash opened on a real X server: it shows without warnings and every
// visible widget lies inside its window. Set LORESTASH_SCREENSHOTS to a folder to keep the
// pictures.
#include "knowledge/ui/tests/windows.h"

#include <QAbstractScrollArea>
#include <QDir>

using namespace lorestash;

namespace {

const bool kSharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QStringList warnings;
void collect(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << msg;
}

// True for a widget inside a scroll area's view, which may reach beyond it and is scrolled into
// sight.
bool scrolled(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && area->viewport()->isAncestorOf(w))
            return true;
    return false;
}

QStringList outside(QWidget* window) {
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

} // namespace

class ScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        (void)kSharedContexts;
        qInstallMessageHandler(collect);
    }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void everyWindow() {
        test::Windows windows;
        const QString folder = qEnvironmentVariable("LORESTASH_SCREENSHOTS");
        for (const auto& step : windows.steps(true)) {
            QWidget* window = step.open();
            QVERIFY2(window && window->isVisible(), qPrintable(step.name));
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QTest::qWait(50);
            QVERIFY2(outside(window).isEmpty(), qPrintable(step.name + ": " + outside(window).join(", ")));
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                window->grab().save(folder + QLatin1Char('/') + step.name + QStringLiteral(".png"));
            }
            step.close();
        }
    }

    void noWarnings() { QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n"))); }
};

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
