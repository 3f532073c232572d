// PrefsWindow: Salatrix's preferences, application-modal with OK and Cancel. The City tab joins
// an editable atlas engine (search, the atlas list, the city commands and the city sheet), the
// favourites and the home city; the Rules tab the prayer rules, the adhan city, the notice and
// sound switches, the volume with previews of the two sound files, and start at login. City
// edits go to the atlas files at once; everything else is in memory until OK writes it, and
// Cancel reads the stored preferences again.
#pragma once

#include "prayer/astro/cityrecord.h"
#include "prayer/ui/citysheet.h"
#include "prayer/ui/welcomesheet.h"

#include <QDialog>
#include <QPointer>
#include <memory>

namespace Ui {
class PrefsWindow;
}

class QPushButton;

namespace salatrix {

class AdhanSoundPlayer;
class AtlasEngine;
class AtlasListModel;
class FavoritesModel;

class PrefsWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrefsWindow(bool welcome, QWidget* parent = nullptr);
    ~PrefsWindow() override;

    AtlasEngine* engine() const { return engine_.get(); }
    AtlasListModel* atlasModel() const { return atlasModel_; }
    FavoritesModel* favoritesModel() const { return favoritesModel_; }
    WelcomeSheet* welcomeSheet() const { return welcome_; }
    CitySheet* citySheet() const { return citySheet_; }
    // Made on the first preview, so that the window opens without asking for a sound device.
    AdhanSoundPlayer* previewPlayer();

    // --- City tab -------------------------------------------------------------------------
    void search(const QString& text);
    int selectedAtlasRow() const;
    int selectedFavoriteRow() const;
    void selectAtlasPosition(std::size_t position);
    // Which list the city commands act on: the atlas (list or search field) or the favourites.
    enum class CommandTarget { Atlas, Favorites };
    CommandTarget commandTarget() const { return target_; }
    void setCommandTarget(CommandTarget target);
    void updateCommands();

    CitySheet* newCity();
    CitySheet* Atlas_CmdEditSelection();
    void Atlas_CmdDuplicateSelection();
    void Atlas_CmdDeleteButton();
    void Atlas_CmdAddSelectionToFavorites();
    void Atlas_CmdSetHomeLocation();
    void Atlas_CmdToggleDaylightTime(bool on);
    void Atlas_CmdFindNearestWxStation();
    CitySheet* gpsNewCity();
    void GPSy_FindClosestCity();
    // Asks before an atlas city is deleted; true for "Delete".
    bool Atlas_ConfirmDeleteDialog(const CityRecord& city);
    // A city dropped on the delete button: an atlas city after the confirmation, a favourite at once.
    void deleteDropped(const CityRecord& city, bool fromFavorites);
    // The home city box's action.
    void Atlas_PrefsCityTabDrop(const CityRecord& city);

    // --- Rules tab ------------------------------------------------------------------------
    void RulesTab_Init();
    void RulesTab_ReadControls();
    void chooseSound(bool fajr);
    void togglePreview(bool fajr);

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showResults();
    void refreshAtlas(std::size_t select);
    void showHomeCity();
    void showSoundNames();
    void previewEnded();
    QPushButton* playButton(bool fajr) const;

    std::unique_ptr<Ui::PrefsWindow> ui_;
    std::unique_ptr<AtlasEngine> engine_;
    AtlasListModel* atlasModel_;
    FavoritesModel* favoritesModel_;
    AdhanSoundPlayer* preview_ = nullptr;
    QPointer<WelcomeSheet> welcome_;
    QPointer<CitySheet> citySheet_;
    CommandTarget target_ = CommandTarget::Atlas;
    int previewing_ = -1; // 1 Fajr, 0 the others, -1 none
};

} // namespace salatrix
