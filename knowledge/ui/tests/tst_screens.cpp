// Every window of Lorestash opened on a real X server: it shows without warnings and every
// visible widget lies inside its window. Set LORESTASH_SCREENSHOTS to a folder to keep the
// pictures.
#include "knowledge/ui/tests/windows.h"
#include "platform/fakes/screens.h"

using namespace lorestash;

namespace {

const bool kSharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

} // namespace

class ScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        (void)kSharedContexts;
        platform::fakes::logWarnings(true);
    }
    void cleanupTestCase() { platform::fakes::logWarnings(false); }

    void everyWindow() {
        test::Windows windows;
        for (const auto& step : windows.steps(true)) {
            QWidget* window = step.open();
            QVERIFY2(window && window->isVisible(), qPrintable(step.name));
            platform::fakes::checkWindow(window, step.name, "LORESTASH_SCREENSHOTS");
            step.close();
        }
    }

    void noWarnings() {
        const QStringList& warnings = platform::fakes::loggedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n")));
    }
};

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
