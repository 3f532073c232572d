/*
 * Runs the preferences dialog: a City tab over an atlas engine the window owns, and a Rules tab
 * bound to the application's GeneralPrefs. The atlas list model sits on that engine and the
 * favourites model on prefs().customList. Every atlas change goes through the engine, followed by
 * a model refresh, showResults and a reselection. Command buttons act on whichever list last had
 * focus (target_), and updateCommands recomputes which are enabled after selection changes, model
 * resets and GPS changes. City sheets are opened with open(), delete themselves on close and
 * report back through citySaved. Rule popups and checkboxes reach the prefs only on OK. The home
 * city, favourites, volume, sound files, adhan city and tab are stored at once.
 */
#include "prayer/ui/prefswindow.h"

#include "platform/atomicfile.h"
#include "platform/services.h"
#include "prayer/app/autostart.h"
#include "prayer/app/citymodels.h"
#include "prayer/atlas/atlasengine.h"
#include "prayer/atlas/favorites.h"
#include "prayer/ui/adhansound.h"
#include "prayer/ui/citybox.h"
#include "prayer/ui/citysheet.h"
#include "prayer/ui/gpsdclient.h"
#include "prayer/ui/salatrixapp.h"
#include "prayer/ui/welcomesheet.h"
#include "ui_prefswindow.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QTimer>
#include <QToolButton>

namespace salatrix {

namespace {

GeneralPrefs& prefs() {
    // Every read and write in this window goes to this one application-wide preferences object.
    return SalatrixApp::instance()->prefs();
}

// The machine clock as a local time value (it shows the home city's time).
TimeValue machineClock() {
    const QDateTime now = platform::Services::clock().now();
    // Seconds since the Unix epoch plus the zone offset, then moved onto the TimeValue epoch by
    // kUnixEpochOffset; in UTC+3 that adds 10800 seconds before the shift.
    return now.toSecsSinceEpoch() + now.offsetFromUtc() + kUnixEpochOffset;
}

} // namespace

PrefsWindow::PrefsWindow(bool welcome, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PrefsWindow>()),
      engine_(std::make_unique<AtlasEngine>(SalatrixApp::instance()->atlasLocation(), true)) {
    ui_->setupUi(this);
    setWindowModality(Qt::ApplicationModal);

    // --- City tab
    engine_->Atlas_InitEngine();
    if (!engine_->problem().isEmpty()) {
        // The list shows what could be read; the user learns what is missing and why.
        const QString problem = engine_->problem();
        // Deferred with a zero timer so that the alert runs once the event loop turns, after
        // construction; problem is captured by value.
        QTimer::singleShot(0, this, [this, problem] {
            platform::Services::alerts().runAlert({tr("The atlas could not be read completely."),
                                                   problem,
                                                   {tr("OK")},
                                                   platform::Alert::Style::Warning,
                                                   true,
                                                   this});
        });
    }
    atlasModel_ = new AtlasListModel(engine_.get(), this);
    ui_->atlasList->setModel(atlasModel_);
    ui_->atlasList->header()->setSortIndicator(0, Qt::AscendingOrder);
    ui_->atlasList->header()->setSectionResizeMode(QHeaderView::Stretch);
    favoritesModel_ = new FavoritesModel(&prefs().customList, this);
    // The favourites list starts sorted by city; the recorded column applies when the user sorts.
    prefs().customList.setSortField(SortField::City);
    ui_->favoritesList->setModel(favoritesModel_);
    ui_->favoritesList->header()->setSortIndicator(0, Qt::AscendingOrder);
    ui_->favoritesList->header()->setSectionResizeMode(QHeaderView::Stretch);
    ui_->favoritesList->setDropIndicatorShown(false);
    // The filter sends drags onto the delete button through eventFilter, which accepts city drags
    // and deletes the dropped city.
    ui_->deleteButton->installEventFilter(this);

    // The field's clear button is a control of its own for a screen reader.
    for (QToolButton* clear : ui_->searchField->findChildren<QToolButton*>())
        clear->setAccessibleName(tr("Clear the search"));
    connect(ui_->searchField, &QLineEdit::textChanged, this, &PrefsWindow::search);
    // Sorting by the other column starts again at the top.
    connect(ui_->atlasList->header(), &QHeaderView::sortIndicatorChanged, this, [this] {
        showResults();
        if (atlasModel_->rowCount() > 0)
            ui_->atlasList->setCurrentIndex(atlasModel_->index(0, 0));
    });
    connect(ui_->atlasList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &PrefsWindow::updateCommands);
    connect(ui_->favoritesList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &PrefsWindow::updateCommands);
    connect(atlasModel_, &QAbstractItemModel::modelReset, this, &PrefsWindow::updateCommands);
    connect(favoritesModel_, &QAbstractItemModel::modelReset, this, &PrefsWindow::updateCommands);
    connect(favoritesModel_, &FavoritesModel::favoritesChanged, this, [this] {
        updateCommands();
        Q_EMIT SalatrixApp::instance()->favoritesChanged();
    });
    connect(favoritesModel_, &FavoritesModel::sortFieldChosen, this,
            [](SortField field) { prefs().customSortField = field; });
    // Focus decides which list the shared buttons act on; focus moving to any other widget keeps
    // the previous target.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == ui_->atlasList || now == ui_->searchField)
            setCommandTarget(CommandTarget::Atlas);
        else if (now == ui_->favoritesList)
            setCommandTarget(CommandTarget::Favorites);
    });
    connect(ui_->newCityButton, &QPushButton::clicked, this, &PrefsWindow::newCity);
    connect(ui_->editCityButton, &QPushButton::clicked, this, &PrefsWindow::Atlas_CmdEditSelection);
    connect(ui_->atlasList, &QTreeView::doubleClicked, this, &PrefsWindow::Atlas_CmdEditSelection);
    connect(ui_->duplicateCityButton, &QPushButton::clicked, this, &PrefsWindow::Atlas_CmdDuplicateSelection);
    connect(ui_->deleteButton, &QPushButton::clicked, this, &PrefsWindow::Atlas_CmdDeleteButton);
    connect(ui_->addFavoriteButton, &QPushButton::clicked, this,
            &PrefsWindow::Atlas_CmdAddSelectionToFavorites);
    connect(ui_->setHomeButton, &QPushButton::clicked, this, &PrefsWindow::Atlas_CmdSetHomeLocation);
    connect(ui_->findWxButton, &QPushButton::clicked, this, &PrefsWindow::Atlas_CmdFindNearestWxStation);
    connect(ui_->gpsNewCityButton, &QPushButton::clicked, this, &PrefsWindow::gpsNewCity);
    connect(ui_->gpsFindButton, &QPushButton::clicked, this, &PrefsWindow::GPSy_FindClosestCity);
    connect(ui_->dstCheckBox, &QCheckBox::clicked, this, &PrefsWindow::Atlas_CmdToggleDaylightTime);
    connect(ui_->homeCityBox, &CityBox::cityChanged, this, &PrefsWindow::Atlas_PrefsCityTabDrop);
    connect(SalatrixApp::instance(), &SalatrixApp::gpsAvailabilityChanged, this,
            &PrefsWindow::updateCommands);
    ui_->homeCityBox->setCity(prefs().homeLocation);
    showHomeCity();
    search(QString());

    // --- Rules tab
    RulesTab_Init();
    connect(ui_->adhanCityBox, &CityBox::cityChanged, this,
            [](const CityRecord& c) { prefs().adhanCity = c; });
    connect(ui_->volumeSlider, &QSlider::valueChanged, this, [this](int v) {
        prefs().adhanVolume = v;
        if (preview_)
            preview_->setVolume(v);
    });
    connect(ui_->baseSoundButton, &QPushButton::clicked, this, [this] { chooseSound(false); });
    connect(ui_->fajrSoundButton, &QPushButton::clicked, this, [this] { chooseSound(true); });
    connect(ui_->basePlayButton, &QPushButton::clicked, this, [this] { togglePreview(false); });
    connect(ui_->fajrPlayButton, &QPushButton::clicked, this, [this] { togglePreview(true); });

    // currentTab is stored 1-based, and clamping to 1–2 maps any stored value onto the two tabs: 0
    // opens index 0 and 7 opens index 1.
    ui_->prefsTabs->setCurrentIndex(std::clamp(prefs().currentTab, 1, 2) - 1);
    connect(ui_->prefsTabs, &QTabWidget::currentChanged, this, [](int i) { prefs().currentTab = i + 1; });
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ui_->searchField->setFocus();

    if (welcome) {
        welcome_ = new WelcomeSheet(this);
        // The welcome sheet opens only after the event loop runs, and only if it still exists and
        // the window is visible by then.
        QTimer::singleShot(0, this, [this] {
            if (welcome_ && isVisible())
                welcome_->open();
        });
    }
}

PrefsWindow::~PrefsWindow() {
    // Hiding the window moves the focus; the controls are gone by then.
    disconnect(qApp, nullptr, this, nullptr);
    // The lists let go of their models before the atlas engine under them goes.
    ui_->atlasList->setModel(nullptr);
    ui_->favoritesList->setModel(nullptr);
}

// --- City tab ------------------------------------------------------------------------------------

void PrefsWindow::search(const QString& text) {
    // Every change to the search text refilters, updates the result count and selects the first
    // hit so the command buttons have something to act on.
    atlasModel_->search(text);
    showResults();
    if (atlasModel_->rowCount() > 0)
        ui_->atlasList->setCurrentIndex(atlasModel_->index(0, 0));
}

void PrefsWindow::showResults() {
    const QString text = engine_->DB_UpdateResultsString();
    if (ui_->resultsText->text() != text)
        ui_->resultsText->setText(text);
}

int PrefsWindow::selectedAtlasRow() const {
    const QModelIndex i = ui_->atlasList->currentIndex();
    // A current index that is not selected counts as no selection and gives −1.
    return i.isValid() && ui_->atlasList->selectionModel()->isSelected(i) ? i.row() : -1;
}

int PrefsWindow::selectedFavoriteRow() const {
    const QModelIndex i = ui_->favoritesList->currentIndex();
    return i.isValid() && ui_->favoritesList->selectionModel()->isSelected(i) ? i.row() : -1;
}

void PrefsWindow::selectAtlasPosition(std::size_t position) {
    // position is the engine's wide index. rowOf gives a negative value when the current search
    // hides that city, and then the selection is left unchanged.
    const int row = atlasModel_->rowOf(position);
    if (row < 0)
        return;
    const QModelIndex i = atlasModel_->index(row, 0);
    ui_->atlasList->setCurrentIndex(i);
    ui_->atlasList->scrollTo(i, QAbstractItemView::PositionAtCenter);
}

void PrefsWindow::setCommandTarget(CommandTarget target) {
    target_ = target;
    updateCommands();
}

void PrefsWindow::updateCommands() {
    // A selection only counts in the list that is the command target: a selected favourite while
    // focus is in the search field leaves Delete disabled.
    const bool atlasSelected = target_ == CommandTarget::Atlas && selectedAtlasRow() >= 0;
    const bool favoriteSelected = target_ == CommandTarget::Favorites && selectedFavoriteRow() >= 0;
    ui_->deleteButton->setEnabled(atlasSelected || favoriteSelected);
    ui_->editCityButton->setEnabled(atlasSelected);
    ui_->duplicateCityButton->setEnabled(atlasSelected);
    ui_->setHomeButton->setEnabled(atlasSelected);
    ui_->findWxButton->setEnabled(atlasSelected);
    // Adding also needs room in the favourites, as canAdd reports it.
    ui_->addFavoriteButton->setEnabled(atlasSelected && prefs().customList.canAdd());
    GpsdClient* gps = SalatrixApp::instance()->gps();
    // The two GPS buttons depend only on the application's gps client having a fix, not on any
    // selection.
    const bool fix = gps && gps->hasFix();
    ui_->gpsNewCityButton->setEnabled(fix);
    ui_->gpsFindButton->setEnabled(fix);
}

void PrefsWindow::refreshAtlas(std::size_t select) {
    atlasModel_->refresh();
    showResults();
    // 0 names no city, because positions start at 1, so the first row is chosen instead.
    if (select > 0)
        selectAtlasPosition(select);
    else if (atlasModel_->rowCount() > 0)
        ui_->atlasList->setCurrentIndex(atlasModel_->index(0, 0));
}

CitySheet* PrefsWindow::newCity() {
    // Position 0 makes the sheet create a new city; WA_DeleteOnClose frees the sheet when it
    // closes.
    citySheet_ = new CitySheet(engine_.get(), 0, this);
    citySheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(citySheet_, &CitySheet::citySaved, this, [this] { refreshAtlas(0); });
    citySheet_->open();
    return citySheet_;
}

CitySheet* PrefsWindow::Atlas_CmdEditSelection() {
    const int row = selectedAtlasRow();
    if (row < 0)
        return nullptr;
    // The sheet is given the atlas position rather than the row, because rows shift with search
    // and sort.
    citySheet_ = new CitySheet(engine_.get(), atlasModel_->position(row), this);
    citySheet_->setAttribute(Qt::WA_DeleteOnClose);
    // row is captured, and after the refresh that row number is selected again if the list still
    // has that many rows.
    connect(citySheet_, &CitySheet::citySaved, this, [this, row] {
        atlasModel_->refresh();
        showResults();
        if (row < atlasModel_->rowCount())
            ui_->atlasList->setCurrentIndex(atlasModel_->index(row, 0));
    });
    citySheet_->open();
    return citySheet_;
}

CitySheet* PrefsWindow::gpsNewCity() {
    GpsdClient* gps = SalatrixApp::instance()->gps();
    citySheet_ = new CitySheet(engine_.get(), 0, this);
    citySheet_->setAttribute(Qt::WA_DeleteOnClose);
    // Without a fix the sheet opens as a plain new city with no coordinates filled in.
    if (gps && gps->hasFix())
        citySheet_->Atlas_ECSetSheetGPSValues(gps->latitude(), gps->longitude());
    connect(citySheet_, &CitySheet::citySaved, this, [this] { refreshAtlas(0); });
    citySheet_->open();
    return citySheet_;
}

void PrefsWindow::GPSy_FindClosestCity() {
    GpsdClient* gps = SalatrixApp::instance()->gps();
    if (!gps || !gps->hasFix()) {
        platform::Services::alerts().runAlert({tr("No GPS position"),
                                               tr("The GPS service (gpsd) gives no position now. Check that "
                                                  "the receiver is connected and sees the sky."),
                                               {tr("OK")},
                                               platform::Alert::Style::Warning,
                                               true,
                                               this});
        return;
    }
    const std::size_t p = salatrix::GPSy_FindClosestCity(*engine_, gps->latitude(), gps->longitude());
    // 0 means no city was found, and the selection stays where it was.
    if (p > 0)
        selectAtlasPosition(p);
}

void PrefsWindow::Atlas_CmdDuplicateSelection() {
    const int row = selectedAtlasRow();
    if (row < 0)
        return;
    engine_->duplicateCity(atlasModel_->position(row));
    // After duplicating, refreshAtlas(0) selects the first row of the list.
    refreshAtlas(0);
}

bool PrefsWindow::Atlas_ConfirmDeleteDialog(const CityRecord& city) {
    const int answer = platform::Services::alerts().runAlert(
        {tr("Delete this city?"),
         tr("Do you want to delete %1 from the atlas? This cannot be undone.").arg(locationText(city, true)),
         {tr("Cancel"), tr("Delete")},
         platform::Alert::Style::Warning,
         true,
         this});
    // Index 1 is the Delete button in the button list; Cancel gives 0.
    return answer == 1;
}

void PrefsWindow::Atlas_CmdDeleteButton() {
    if (target_ == CommandTarget::Favorites) {
        const int row = selectedFavoriteRow();
        if (row < 0)
            return;
        // Favourites are removed without confirmation, unlike atlas cities.
        favoritesModel_->remove(row);
        // The row that took the removed one's place is selected, or the last one.
        const int next = std::min(row, favoritesModel_->rowCount() - 1);
        if (next >= 0)
            ui_->favoritesList->setCurrentIndex(favoritesModel_->index(next, 0));
        return;
    }
    const int row = selectedAtlasRow();
    if (row < 0)
        return;
    const std::size_t position = atlasModel_->position(row);
    if (!Atlas_ConfirmDeleteDialog(atlasModel_->city(row)))
        return;
    // The position was read from the row before the confirmation, so the record deleted is the one
    // the dialog named.
    engine_->DB_DeleteRecord(position);
    atlasModel_->refresh();
    showResults();
    const int next = std::min(row, atlasModel_->rowCount() - 1);
    if (next >= 0)
        ui_->atlasList->setCurrentIndex(atlasModel_->index(next, 0));
}

void PrefsWindow::deleteDropped(const CityRecord& city, bool fromFavorites) {
    if (fromFavorites) {
        const auto& items = prefs().customList.items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Matching is by value, so the first equal entry in the favourites is the one removed.
            if (items[i] == city) {
                favoritesModel_->remove(static_cast<int>(i));
                return;
            }
        }
        return;
    }
    // The dragged city is the selected one, unless the drag started elsewhere in the list.
    std::size_t position = 0;
    const int row = selectedAtlasRow();
    if (row >= 0 && atlasModel_->city(row) == city)
        position = atlasModel_->position(row);
    // Fallback: scan the engine's current query range for an equal record. The loop condition
    // stops at the first hit and skips the scan when the query is empty.
    for (std::size_t p = engine_->queryFirst();
         position == 0 && engine_->queryCount() > 0 && p <= engine_->queryLast(); ++p)
        if (engine_->DB_ReadWideIndexedRecord(p) == city)
            position = p;
    // Position 0 means the city was not found, so nothing is asked and nothing is deleted.
    if (position == 0 || !Atlas_ConfirmDeleteDialog(city))
        return;
    engine_->DB_DeleteRecord(position);
    refreshAtlas(0);
}

void PrefsWindow::Atlas_CmdAddSelectionToFavorites() {
    const int row = selectedAtlasRow();
    if (row < 0 || !prefs().customList.canAdd())
        return;
    const int added = favoritesModel_->add(atlasModel_->city(row));
    // A negative result means nothing was added, and the favourites selection is then left alone.
    if (added >= 0)
        ui_->favoritesList->setCurrentIndex(favoritesModel_->index(added, 0));
    // Focus and the command target go back to the atlas list, so the buttons keep acting on the
    // atlas selection.
    ui_->atlasList->setFocus();
    setCommandTarget(CommandTarget::Atlas);
}

void PrefsWindow::Atlas_CmdSetHomeLocation() {
    const int row = selectedAtlasRow();
    // Handled the same way as dropping the city on the home city box.
    if (row >= 0)
        ui_->homeCityBox->CityBox_ProcessDrop(atlasModel_->city(row));
}

void PrefsWindow::Atlas_PrefsCityTabDrop(const CityRecord& city) {
    setHomeCity(prefs(), city, machineClock());
    showHomeCity();
}

void PrefsWindow::showHomeCity() {
    // The checkbox is enabled only for a home city with a nonzero dstShift; otherwise it shows
    // unchecked, whatever localDSTActive holds.
    const bool toggles = prefs().homeLocation.dstShift() != 0;
    ui_->dstCheckBox->setEnabled(toggles);
    ui_->dstCheckBox->setChecked(toggles && prefs().localDSTActive);
}

void PrefsWindow::Atlas_CmdToggleDaylightTime(bool on) {
    prefs().localDSTActive = on;
}

void PrefsWindow::Atlas_CmdFindNearestWxStation() {
    const int row = selectedAtlasRow();
    if (row < 0)
        return;
    const std::size_t p = Atlas_FindNearestWxStation(*engine_, atlasModel_->city(row));
    // 0 means no station was found, so the user only hears a beep.
    if (p == 0) {
        platform::Services::alerts().beep();
        return;
    }
    selectAtlasPosition(p);
}

bool PrefsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->deleteButton) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so the one cast serves both event
            // types.
            auto* e = static_cast<QDragMoveEvent*>(event);
            const auto source = citySourceOf(e->mimeData());
            if (cityFromMimeData(e->mimeData()) &&
                (source == CityDragSource::AtlasList || source == CityDragSource::Favorites)) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            }
            // Drag events are consumed even when not accepted, so an unaccepted drag shows as
            // refused and the button never handles it itself.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            const auto city = cityFromMimeData(e->mimeData());
            const auto source = citySourceOf(e->mimeData());
            if (city && source) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
                // The confirmation must not run inside the drag's own event loop.
                const CityRecord c = *city;
                const bool favourite = source == CityDragSource::Favorites;
                QTimer::singleShot(0, this, [this, c, favourite] { deleteDropped(c, favourite); });
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Rules tab -----------------------------------------------------------------------------------

void PrefsWindow::RulesTab_Init() {
    const GeneralPrefs& p = prefs();
    // The popups are 0-based while the prefs use rule codes from 1. Any lowLatRule other than 1
    // shows as the second entry, and any highLatRule other than 1 or 2 as the third.
    ui_->lowLatPopup->setCurrentIndex(p.lowLatRule == 1 ? 0 : 1);
    ui_->highLatPopup->setCurrentIndex(p.highLatRule == 1 ? 0 : p.highLatRule == 2 ? 1 : 2);
    ui_->asrPopup->setCurrentIndex(p.asrRule == 2 ? 1 : 0);
    // calendarShift is clamped to 1–5 and shifted to a 0-based index; the volume below is clamped
    // to 0–256.
    ui_->calendarShiftPopup->setCurrentIndex(std::clamp(p.calendarShift, 1, 5) - 1);
    ui_->adhanCityBox->setCity(p.adhanCity);
    ui_->alertsCheckBox->setChecked(p.adhanAlerts);
    ui_->soundsCheckBox->setChecked(p.adhanSounds);
    ui_->volumeSlider->setValue(std::clamp(p.adhanVolume, 0, 256));
    ui_->startAtLoginCheckBox->setChecked(startsAtLogin());
    showSoundNames();
}

void PrefsWindow::RulesTab_ReadControls() {
    GeneralPrefs& p = prefs();
    // The reverse mapping: index + 1, so the saved codes run from 1 to the popup's entry count.
    p.lowLatRule = ui_->lowLatPopup->currentIndex() + 1;
    p.highLatRule = ui_->highLatPopup->currentIndex() + 1;
    p.asrRule = ui_->asrPopup->currentIndex() + 1;
    p.calendarShift = ui_->calendarShiftPopup->currentIndex() + 1;
    p.adhanAlerts = ui_->alertsCheckBox->isChecked();
    p.adhanSounds = ui_->soundsCheckBox->isChecked();
    p.adhanVolume = ui_->volumeSlider->value();
}

void PrefsWindow::showSoundNames() {
    const auto name = [](const std::optional<QByteArray>& alias) {
        // A missing or empty alias shows the default chime label; otherwise only the file name is
        // shown, not the full path.
        return alias && !alias->isEmpty() ? QFileInfo(QString::fromUtf8(*alias)).fileName()
                                          : tr("Chime (default)");
    };
    ui_->baseSoundName->setText(name(prefs().adhanBaseAlias));
    ui_->fajrSoundName->setText(name(prefs().adhanFajrAlias));
}

void PrefsWindow::chooseSound(bool fajr) {
    platform::FilePanel panel;
    panel.title = fajr ? tr("Choose the Sound for Fajr") : tr("Choose the Sound for the Other Prayers");
    panel.fileTypes = {QStringLiteral("oga"), QStringLiteral("ogg"), QStringLiteral("opus"),
                       QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("flac"),
                       QStringLiteral("m4a")};
    panel.sheet = true;
    panel.parent = this;
    const auto path = platform::Services::panels().openPath(panel);
    if (!path)
        return;
    (fajr ? prefs().adhanFajrAlias : prefs().adhanBaseAlias) = path->toUtf8();
    showSoundNames();
}

QPushButton* PrefsWindow::playButton(bool fajr) const {
    return fajr ? ui_->fajrPlayButton : ui_->basePlayButton;
}

void PrefsWindow::togglePreview(bool fajr) {
    // Creates the player on first use so that preview_ is non-null below.
    previewPlayer();
    const int which = fajr ? 1 : 0;
    // previewing_ is −1 when idle, 0 for the base sound and 1 for Fajr. Pressing the playing
    // sound's button stops it; pressing the other one stops the current sound and starts the
    // other.
    const bool same = previewing_ == which;
    if (previewing_ >= 0) {
        preview_->stop();
        previewEnded();
    }
    if (same)
        return;
    const QString file =
        fajr ? SalatrixApp::instance()->fajrSoundFile() : SalatrixApp::instance()->baseSoundFile();
    // Playback uses the slider's current volume. If it fails to start, the user hears a beep and
    // previewing_ stays −1.
    if (!preview_->start(file, ui_->volumeSlider->value())) {
        platform::Services::alerts().beep();
        return;
    }
    previewing_ = which;
    playButton(fajr)->setText(tr("Stop"));
}

void PrefsWindow::previewEnded() {
    if (previewing_ >= 0)
        playButton(previewing_ == 1)->setText(tr("Play"));
    previewing_ = -1;
}

AdhanSoundPlayer* PrefsWindow::previewPlayer() {
    if (!preview_) {
        preview_ = new AdhanSoundPlayer(this);
        // The player's finished signal resets the button when a sound ends by itself.
        connect(preview_, &AdhanSoundPlayer::finished, this, &PrefsWindow::previewEnded);
    }
    return preview_;
}

void PrefsWindow::done(int result) {
    // A running preview stops whether the dialog was accepted or cancelled.
    if (preview_)
        preview_->stop();
    previewEnded();
    if (result == QDialog::Accepted) {
        // Only OK copies the rule controls; prefs that were stored at once stay changed even after
        // Cancel.
        RulesTab_ReadControls();
        const bool wanted = ui_->startAtLoginCheckBox->isChecked();
        // The login setting is written only when it differs from the current state. A failure
        // shows its error, and the dialog still closes.
        if (wanted != startsAtLogin()) {
            const platform::WriteResult r = setStartAtLogin(wanted, QCoreApplication::applicationFilePath());
            if (!r)
                platform::Services::alerts().runAlert({tr("Start at login could not be changed."),
                                                       r.error,
                                                       {tr("OK")},
                                                       platform::Alert::Style::Warning,
                                                       true,
                                                       this});
        }
    }
    QDialog::done(result);
}

} // namespace salatrix
