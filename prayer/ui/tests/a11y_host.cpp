// Opens every window of Salatrix at once on the display, for a screen reader's walk of them
// (a11y_walk.py). Runs until it is ended.
#include "prayer/ui/aboutwindow.h"
#include "prayer/ui/selectcitysheet.h"
#include "prayer/ui/tests/uifixture.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QTimer>

using namespace salatrix;
using namespace salatrix::testing;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Salatrix"));
    UiFixture f;
    QiblaWindow* qibla = f.app->Qibla_NewWindow(false, findSample("London"), QPoint(10, 10), true);
    qibla->setWindowTitle(QStringLiteral("Qibla window"));

    f.app->prefs().firstRun = true;
    PrefsWindow* prefs = f.app->PrefsWindow_Open();
    prefs->setWindowTitle(QStringLiteral("Preferences, City"));
    prefs->findChild<QTabWidget*>("prefsTabs")->setCurrentIndex(0);
    CitySheet* sheet = prefs->newCity();
    sheet->findChild<QCheckBox*>("dstCheckBox")->setChecked(true);

    // The Rules tab, in a window of its own so that both tabs are on the screen together.
    PrefsWindow rules(false);
    rules.setWindowTitle(QStringLiteral("Preferences, Rules"));
    rules.setWindowModality(Qt::NonModal);
    rules.findChild<QTabWidget*>("prefsTabs")->setCurrentIndex(1);
    rules.show();

    SelectCitySheet select(f.app->atlasLocation(), qibla);
    select.setWindowModality(Qt::NonModal);
    select.show();
    f.app->About_Open();
    // Nothing should keep it alive for long if the walker goes away.
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
