// The preferences window's wiring: searching the atlas, the city commands and their
// availability, the favourites and their limit, deleting with and without confirmation, cities
// dragged onto the favourites, the delete button and the home city box, the city sheet, and what
// OK and Cancel leave behind.
#include "prayer/app/autostart.h"
#include "prayer/app/citymodels.h"
#include "prayer/atlas/citysheet.h"
#include "prayer/ui/citybox.h"
#include "prayer/ui/citysheet.h"
#include "prayer/ui/prefswindow.h"
#include "prayer/ui/tests/uifixture.h"
#include "prayer/ui/welcomesheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeView>
#include <QtTest>

using namespace salatrix;
using namespace salatrix::testing;

// Each test gets a new UiFixture and a freshly opened preferences window from init, and cleanup
// deletes the window before the fixture that created it, so favourites, deleted records and queued
// alert answers start over in every test.
class PrefsWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;
    // Cleanup deletes whatever w still points at. Tests that close the window with OK or Cancel
    // either reopen it into w or set w to nullptr.
    PrefsWindow* w = nullptr;

    template <typename T>
    T* child(const char* name) {
        // Finds a child of the window by object name and type. It gives nullptr when no child
        // matches, and the tests dereference the result directly.
        return w->findChild<T*>(name);
    }
    // Focus goes to the search field before the text changes. The command target is then set to
    // the atlas explicitly, so the delete, edit and set-home buttons follow the atlas selection
    // that the search produced.
    void type(const QString& text) {
        child<QLineEdit>("searchField")->setFocus();
        child<QLineEdit>("searchField")->setText(text);
        w->setCommandTarget(PrefsWindow::CommandTarget::Atlas);
    }
    // Plays a whole drag by sending events directly: enter and move, a check that the target
    // accepted or refused, and then the drop, which is sent only when acceptance was expected. For
    // an item view the events go to its viewport, because that is the widget where
    // QAbstractItemView handles drags.
    void drop(QWidget* target, const CityRecord& city, CityDragSource source, bool expectAccepted) {
        // The events only point at the MIME data, so the unique_ptr keeps it alive until the drop
        // has been handled.
        std::unique_ptr<QMimeData> mime(cityMimeData(city, source));
        QWidget* receiver = qobject_cast<QAbstractItemView*>(target)
                                ? qobject_cast<QAbstractItemView*>(target)->viewport()
                                : target;
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(receiver, &enter);
        QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(receiver, &move);
        // An item view decides on the move over it, other widgets already on entering.
        QCOMPARE(qobject_cast<QAbstractItemView*>(target) ? move.isAccepted() : enter.isAccepted(),
                 expectAccepted);
        // A refused drag sends no drop. This lets tests check that the count did not change,
        // instead of relying on a drop being ignored.
        if (!expectAccepted)
            return;
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(receiver, &dropped);
        // Pending events from the drop are handled before the caller compares favourites or atlas
        // counts.
        QApplication::processEvents();
    }
    // Gives an empty CityRecord when the window reports no selection (row below zero), so a
    // comparison with a sample city fails instead of reading row -1 from the model.
    CityRecord selectedAtlasCity() {
        const int row = w->selectedAtlasRow();
        return row < 0 ? CityRecord{} : w->atlasModel()->city(row);
    }

private Q_SLOTS:
    void init() {
        f = std::make_unique<UiFixture>();
        // The app opens the window, so w is the same window that prefsWindow() reports and that OK
        // or Cancel closes.
        w = f->app->PrefsWindow_Open();
    }
    void cleanup() {
        if (w)
            delete w;
        f.reset();
    }

    void searchNarrowsTheAtlasAsYouType() {
        // The sample atlas starts with nine cities, and the label spells the count out in words.
        QCOMPARE(w->atlasModel()->rowCount(), 9);
        QCOMPARE(child<QLabel>("resultsText")->text(), QStringLiteral("9 cities"));
        type("new");
        QCOMPARE(w->atlasModel()->rowCount(), 3); // Newark, Newcastle, New York City
        QCOMPARE(child<QLabel>("resultsText")->text(), QStringLiteral("3 cities"));
        // Narrowing the list selects its first remaining row.
        QCOMPARE(w->selectedAtlasRow(), 0);
        // Accents and case do not matter.
        type("ZU");
        // "ZU" leaves only Zürich, matched despite the umlaut and the lower case in the record.
        QCOMPARE(w->atlasModel()->rowCount(), 1);
        QCOMPARE(selectedAtlasCity(), findSample("Zürich"));
    }

    void commandsFollowTheSelectionAndTheFocus() {
        type("Paris");
        QVERIFY(child<QPushButton>("deleteButton")->isEnabled());
        QVERIFY(child<QPushButton>("editCityButton")->isEnabled());
        // With no match nothing is selected, so the commands that need a city go off. New city
        // needs no selection and stays enabled.
        type("Nowhere");
        QCOMPARE(w->atlasModel()->rowCount(), 0);
        QVERIFY(!child<QPushButton>("deleteButton")->isEnabled());
        QVERIFY(!child<QPushButton>("setHomeButton")->isEnabled());
        QVERIFY(child<QPushButton>("newCityButton")->isEnabled());
        // On the favourites, only delete applies.
        w->setCommandTarget(PrefsWindow::CommandTarget::Favorites);
        // After switching the target, the first favourite is made current so delete has something
        // to act on.
        child<QTreeView>("favoritesList")->setCurrentIndex(w->favoritesModel()->index(0, 0));
        QVERIFY(child<QPushButton>("deleteButton")->isEnabled());
        QVERIFY(!child<QPushButton>("duplicateCityButton")->isEnabled());
        // Without gpsd both GPS commands stay off.
        QVERIFY(!child<QPushButton>("gpsNewCityButton")->isEnabled());
        // Both GPS buttons are checked because they are separate commands that share the same
        // requirement.
        QVERIFY(!child<QPushButton>("gpsFindButton")->isEnabled());
    }

    // The list is filled to 29 with repeated Paris entries. The loop only ends if each add of a
    // duplicate raises the count.
    void favouritesStopAtThirty() {
        Favorites& favs = f->app->prefs().customList;
        while (favs.count() < 29)
            favs.Atlas_FavoritesAddItem(findSample("Paris"));
        // The favourites were changed directly rather than through the window, so the model is
        // refreshed before the buttons are read.
        w->favoritesModel()->refresh();
        type("London");
        QVERIFY(child<QPushButton>("addFavoriteButton")->isEnabled());
        child<QPushButton>("addFavoriteButton")->click();
        // The thirtieth add succeeds, and the add button then goes off.
        QCOMPARE(favs.count(), std::size_t{30});
        QVERIFY(!child<QPushButton>("addFavoriteButton")->isEnabled());
        // A thirty-first city dragged onto the list is refused.
        drop(child<QTreeView>("favoritesList"), findSample("Zwolle"), CityDragSource::AtlasList, false);
        QCOMPARE(favs.count(), std::size_t{30});
        // Calling the command directly goes around the disabled button. The unchanged count shows
        // the limit is also kept inside the command.
        w->Atlas_CmdAddSelectionToFavorites();
        QCOMPARE(favs.count(), std::size_t{30});
    }

    void citiesDroppedOnTheFavourites() {
        Favorites& favs = f->app->prefs().customList;
        const std::size_t before = favs.count();
        // A city dragged from the atlas list and one dragged from a city box are both accepted,
        // and each adds one favourite.
        drop(child<QTreeView>("favoritesList"), findSample("Zwolle"), CityDragSource::AtlasList, true);
        QCOMPARE(favs.count(), before + 1);
        drop(child<QTreeView>("favoritesList"), findSample("Paris"), CityDragSource::CityBox, true);
        QCOMPARE(favs.count(), before + 2);
        // Dragging within the list would only copy a favourite.
        drop(child<QTreeView>("favoritesList"), findSample("Paris"), CityDragSource::Favorites, false);
        QCOMPARE(favs.count(), before + 2);
    }

    void deleteAsksForAtlasCitiesOnly() {
        type("Paris");
        // Answers are queued button indexes. Index 0 is Cancel and 1 is Delete, in the order the
        // alert's buttons are checked just below.
        f->fakes.alerts.answers = {0}; // Cancel
        child<QPushButton>("deleteButton")->click();
        QCOMPARE(f->fakes.alerts.shown.size(), std::size_t{1});
        QCOMPARE(f->fakes.alerts.shown[0].buttons, (QStringList{"Cancel", "Delete"}));
        QVERIFY(f->fakes.alerts.shown[0].message.contains("Paris, France"));
        // Cancel leaves all nine records in place.
        QCOMPARE(w->engine()->masterRecordCount(), 9u);
        f->fakes.alerts.answers = {1}; // Delete
        child<QPushButton>("deleteButton")->click();
        QCOMPARE(w->engine()->masterRecordCount(), 8u);
        // Clearing the search shows every remaining record, eight after the delete.
        type("");
        QCOMPARE(w->atlasModel()->rowCount(), 8);
        // A favourite goes at once.
        const std::size_t favourites = f->app->prefs().customList.count();
        child<QTreeView>("favoritesList")->setFocus();
        w->setCommandTarget(PrefsWindow::CommandTarget::Favorites);
        child<QTreeView>("favoritesList")->setCurrentIndex(w->favoritesModel()->index(0, 0));
        child<QPushButton>("deleteButton")->click();
        QCOMPARE(f->app->prefs().customList.count(), favourites - 1);
        // The alert count stays at two, the Cancel one and the Delete one, so the favourite was
        // removed without asking.
        QCOMPARE(f->fakes.alerts.shown.size(), std::size_t{2});
        // After removing the first favourite, the selection stays on row 0.
        QCOMPARE(w->selectedFavoriteRow(), 0);
    }

    void citiesDroppedOnTheDeleteButton() {
        const std::size_t favourites = f->app->prefs().customList.count();
        // The list starts out non-empty, so front() names a real favourite to drag.
        drop(child<QPushButton>("deleteButton"), f->app->prefs().customList.items().front(),
             CityDragSource::Favorites, true);
        // A favourite dropped on the delete button goes with no alert, just as pressing delete on
        // the list does.
        QCOMPARE(f->app->prefs().customList.count(), favourites - 1);
        QVERIFY(f->fakes.alerts.shown.empty());
        f->fakes.alerts.answers = {1};
        // The queued answer 1 confirms the atlas deletion, so Zwolle's removal takes the record
        // count from nine to eight.
        drop(child<QPushButton>("deleteButton"), findSample("Zwolle"), CityDragSource::AtlasList, true);
        QCOMPARE(f->fakes.alerts.shown.size(), std::size_t{1});
        QCOMPARE(w->engine()->masterRecordCount(), 8u);
        // A city box's city is not the atlas's to delete.
        drop(child<QPushButton>("deleteButton"), findSample("Paris"), CityDragSource::CityBox, false);
    }

    void homeCityByCommandAndByDrop() {
        type("London");
        child<QPushButton>("setHomeButton")->click();
        // Set Home copies the selected atlas record into the live prefs straight away.
        QCOMPARE(f->app->prefs().homeLocation, findSample("London"));
        // London's record keeps no daylight saving time here: the box is off and disabled.
        QVERIFY(!child<QCheckBox>("dstCheckBox")->isEnabled());
        QVERIFY(!f->app->prefs().localDSTActive);
        // A copy of Paris is given a one-hour shift and DST start and end rules, so its home box
        // must enable the checkbox.
        CityRecord withDst = findSample("Paris");
        withDst.setDstShift(3600);
        withDst.setDstStart(DSTRule::nthWeekday(5, 1, 3, 2).encode());
        withDst.setDstEnd(DSTRule::nthWeekday(5, 1, 10, 3).encode());
        // Dropping on the home city box replaces the home city just as the button does.
        drop(child<CityBox>("homeCityBox"), withDst, CityDragSource::AtlasList, true);
        QCOMPARE(f->app->prefs().homeLocation, withDst);
        QVERIFY(child<QCheckBox>("dstCheckBox")->isEnabled());
        // 15 January: winter time in Paris.
        QVERIFY(!child<QCheckBox>("dstCheckBox")->isChecked());
        // Clicking the now enabled box changes the live prefs at once, before OK is pressed.
        child<QCheckBox>("dstCheckBox")->click();
        QVERIFY(f->app->prefs().localDSTActive);
    }

    void cancelRestoresAndOkWrites() {
        const CityRecord oldHome = f->app->prefs().homeLocation;
        // The current prefs are stored first, so the read after OK shows only what the window
        // wrote.
        QVERIFY(Prefs_WriteGeneralPrefs(*f->store, f->app->prefs(), false));
        type("Auckland");
        child<QPushButton>("setHomeButton")->click();
        child<QComboBox>("asrPopup")->setCurrentIndex(1);
        // After Cancel the home city is back, while the test expects the Asr popup's choice to
        // remain in the live prefs as rule 1.
        child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QApplication::processEvents();
        QCOMPARE(f->app->prefs().homeLocation, oldHome);
        QCOMPARE(f->app->prefs().asrRule, 1);
        // Cancel closes the window, and the app no longer reports one.
        QVERIFY(!f->app->prefsWindow());

        // The window is reopened to test the OK path. A qibla window is opened alongside it so the
        // test can see whether OK reaches open windows.
        w = f->app->PrefsWindow_Open();
        QiblaWindow* qibla = f->app->Qibla_NewWindow(false, findSample("London"), {}, true);
        // Prayer index 3 is Asr here. Its text is kept to compare after OK.
        const QString asrBefore = qibla->prayerText(3);
        type("Auckland");
        child<QPushButton>("setHomeButton")->click();
        child<QComboBox>("asrPopup")->setCurrentIndex(1);
        child<QCheckBox>("alertsCheckBox")->setChecked(true);
        drop(child<CityBox>("adhanCityBox"), findSample("Paris"), CityDragSource::AtlasList, true);
        child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        QApplication::processEvents();
        // The prefs are read back from the store, with the built-in defaults filling any missing
        // keys.
        const GeneralPrefs stored = Prefs_ReadGeneralPrefs(*f->store, builtInDefaults());
        QCOMPARE(stored.homeLocation, findSample("Auckland"));
        QCOMPARE(stored.asrRule, 2);
        QCOMPARE(stored.adhanCity, findSample("Paris"));
        QVERIFY(stored.adhanAlerts);
        // Pressing OK also clears the first-run flag in the stored prefs.
        QVERIFY(!stored.firstRun);
        // The monitor and the windows took the new rules.
        QCOMPARE(f->app->monitor()->settings().adhanCity, findSample("Paris"));
        QCOMPARE(f->app->monitor()->settings().rules.asrRule, 2);
        QVERIFY(f->app->monitor()->timer().isActive());
        QVERIFY(qibla->prayerText(3) != asrBefore); // the Hanafi Asr comes later
        // OK closed the window, so w is cleared and cleanup will not delete it.
        w = nullptr;
    }

    void quitWaitsForThePreferences() {
        QiblaWindow* qibla = f->app->Qibla_NewWindow(true);
        // Quitting while the preferences window is open does not start quitting. The qibla window
        // stays the only one the app lists.
        f->app->quit();
        QVERIFY(!f->app->quitting());
        QCOMPARE(f->app->windows().size(), 1);
        // The qibla window survived the quit attempt, so the test deletes it itself.
        delete qibla;
    }

    void citySheetMakesAUserCity() {
        // newCity returns the sheet, and its fields are then filled in through their object names.
        CitySheet* sheet = w->newCity();
        sheet->findChild<QLineEdit*>("cityNameField")->setText("Ushuaia");
        sheet->findChild<QLineEdit*>("countryNameField")->setText("Argentina");
        sheet->findChild<QSpinBox*>("latDegrees")->setValue(54);
        sheet->findChild<QSpinBox*>("latMinutes")->setValue(48);
        sheet->findChild<QComboBox*>("latHemisphere")->setCurrentIndex(1);
        sheet->findChild<QSpinBox*>("lonDegrees")->setValue(68);
        sheet->findChild<QComboBox*>("lonHemisphere")->setCurrentIndex(1);
        sheet->findChild<QLineEdit*>("gmtOffsetField")->setText("-3:00");
        sheet->findChild<QCheckBox*>("dstCheckBox")->setChecked(true);
        auto* kind = sheet->findChild<QComboBox*>("startKind");
        kind->setCurrentIndex(30); // the last Sunday
        // isVisibleTo(sheet) checks visibility relative to the sheet, so it works even though the
        // sheet itself is never shown on screen.
        QVERIFY(!sheet->findChild<QComboBox*>("startDay")->isVisibleTo(sheet));
        kind->setCurrentIndex(2); // the first Sunday, on or after a day
        QVERIFY(sheet->findChild<QComboBox*>("startDay")->isVisibleTo(sheet));
        QVERIFY(sheet->findChild<QLabel*>("startDayLabel")->isVisibleTo(sheet));
        kind->setCurrentIndex(30);
        sheet->findChild<QComboBox*>("startMonth")->setCurrentIndex(2);
        sheet->findChild<QTimeEdit*>("startTime")->setTime(QTime(1, 0));
        sheet->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        // The new city is the first user record, read back at physical index 1.
        QCOMPARE(w->engine()->userRecordCount(), 1u);
        const CityRecord made = w->engine()->DB_ReadPhysicalRecord(kUserAtlas, 1);
        QCOMPARE(GetLocationName(made, true), std::string("Ushuaia, Argentina"));
        QCOMPARE(made.latitude(), PackAngle({54, 48, 0, true}));
        QCOMPARE(made.gmtOffset(), -3 * 3600);
        QCOMPARE(made.dstShift(), 3600);
        QCOMPARE(made.dstStart(), 9833u); // the last Sunday of March at 1:00
        // The search finds the new user city among the atlas cities, which also selects it for the
        // edit command below.
        type("Ush");
        QCOMPARE(w->atlasModel()->rowCount(), 1);

        // Editing shows the same values again; OK writes the user record in place.
        CitySheet* edit = w->Atlas_CmdEditSelection();
        QVERIFY(edit);
        // The reopened sheet must hold exactly the values that Atlas_ECSetSheetValues derives from
        // the stored record.
        QCOMPARE(edit->sheetValues(), Atlas_ECSetSheetValues(made));
        edit->findChild<QLineEdit*>("countryNameField")->setText("Tierra del Fuego");
        edit->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        // The record count stays at one, so the edit replaced the record rather than adding
        // another.
        QCOMPARE(w->engine()->userRecordCount(), 1u);
        QCOMPARE(GetLocationName(w->engine()->DB_ReadPhysicalRecord(kUserAtlas, 1), true),
                 std::string("Ushuaia, Tierra del Fuego"));
    }

    // Newark is selected by its position in the model rather than through a search, so the whole
    // atlas stays listed for the station lookup.
    void nearestWeatherStation() {
        // Newark has no station of its own; New York City's is a few kilometres away.
        for (int row = 0; row < w->atlasModel()->rowCount(); ++row)
            if (w->atlasModel()->city(row) == findSample("Newark"))
                w->selectAtlasPosition(w->atlasModel()->position(row));
        child<QPushButton>("findWxButton")->click();
        QCOMPARE(selectedAtlasCity(), findSample("New York City"));
    }

    void sortingByCountry() {
        type("");
        // Sorting the view's second column switches the engine's sort field, and the test expects
        // Newcastle to be selected afterwards.
        child<QTreeView>("atlasList")->sortByColumn(1, Qt::AscendingOrder);
        QCOMPARE(w->engine()->sortField(), SortField::Country);
        QCOMPARE(selectedAtlasCity(), findSample("Newcastle")); // Australia
        // Under the country sort, "new" matches country names, which leaves two rows.
        type("new");
        QCOMPARE(w->atlasModel()->rowCount(), 2); // New Caledonia, New Zealand
    }

    void startAtLoginWritesTheAutostartEntry() {
        // The fixture starts with no autostart entry.
        QVERIFY(!startsAtLogin());
        child<QCheckBox>("startAtLoginCheckBox")->setChecked(true);
        child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        QVERIFY(QFile::exists(autostartPath()));
        // The entry lands under the XDG_CONFIG_HOME of the test environment.
        QVERIFY(autostartPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        QFile entry(autostartPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        // The entry's Exec line names the binary that is running now.
        QVERIFY(text.contains("Exec=" + QCoreApplication::applicationFilePath().toUtf8()));
        // OK closed the window, so it is reopened to check that the checkbox reads the entry back.
        w = f->app->PrefsWindow_Open();
        QVERIFY(child<QCheckBox>("startAtLoginCheckBox")->isChecked());
        child<QCheckBox>("startAtLoginCheckBox")->setChecked(false);
        child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!startsAtLogin());
        // OK closed the window again, so w is cleared for cleanup.
        w = nullptr;
    }

    void aDamagedAtlasIsReported() {
        // The window opened by init read the atlas before the damaged file existed, so it is
        // closed here and opened again below.
        delete w;
        w = nullptr;
        QVERIFY(f->fakes.alerts.shown.empty());
        // Half a record at the end of the user atlas.
        writeFile(f->dir.path() + "/support/" + kUserAtlasName,
                  atlasBytes({findSample("Paris")}) + QByteArray(50, 'x'));
        w = f->app->PrefsWindow_Open();
        // QTRY_COMPARE keeps the event loop running until the alert appears or the timeout ends.
        QTRY_COMPARE(f->fakes.alerts.shown.size(), std::size_t{1});
        QCOMPARE(f->fakes.alerts.shown[0].title, QStringLiteral("The atlas could not be read completely."));
        QVERIFY(f->fakes.alerts.shown[0].message.contains(kUserAtlasName));
        // The whole records are still there.
        QCOMPARE(w->engine()->userRecordCount(), 1u);
    }

    void firstRunShowsTheWelcomeSheet() {
        // The window is closed before firstRun is set, so the next open sees the flag. w is
        // reassigned on the following line.
        delete w;
        f->app->prefs().firstRun = true;
        w = f->app->PrefsWindow_Open();
        // The welcome sheet may appear only after events run, so the check is retried.
        QTRY_VERIFY(w->welcomeSheet() && w->welcomeSheet()->isVisible());
    }

    void soundsAreChosenAndPreviewed() {
        const QString file = f->dir.path() + "/adhan.oga";
        // The file holds no real audio. The test only checks the chosen name, the stored path and
        // the volume.
        writeFile(file, QByteArray("not really sound"));
        // The fake file panel returns this path when the sound button asks for a file.
        f->fakes.panels.answers.push_back(file);
        child<QPushButton>("fajrSoundButton")->click();
        QCOMPARE(child<QLabel>("fajrSoundName")->text(), QStringLiteral("adhan.oga"));
        // The Fajr sound is stored as the path's UTF-8 bytes.
        QCOMPARE(f->app->prefs().adhanFajrAlias, std::optional<QByteArray>(file.toUtf8()));
        QCOMPARE(f->app->fajrSoundFile(), file);
        child<QSlider>("volumeSlider")->setValue(200);
        // Moving the slider writes the volume into the live prefs at once.
        QCOMPARE(f->app->prefs().adhanVolume, 200);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(PrefsWindowTest)
#include "tst_prefswindow.moc"
