// CityBox: shows a city's name beside a small button that pops up the Favorites menu (the home
// city, "Select City…", the favourites). A city dropped on the box, or chosen from the menu,
// replaces the box's city and is announced with cityChanged; the name part drags the city out.
#pragma once

#include "prayer/astro/cityrecord.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QMenu;
class QToolButton;

namespace salatrix {

class CityBox;

// Where every city box finds the home city and the favourites for its menu, and how it asks
// for a city from the atlas (the select-city sheet). The application fills this in.
struct CityBoxSources {
    std::function<CityRecord()> home;
    std::function<std::vector<CityRecord>()> favourites;
    std::function<void(CityBox*)> selectCity;
};

class CityBox : public QWidget {
    Q_OBJECT
public:
    explicit CityBox(QWidget* parent = nullptr);

    static void setSources(CityBoxSources sources);
    static const CityBoxSources& sources();

    const CityRecord& city() const { return city_; }
    // Shows a city without announcing it.
    void setCity(const CityRecord& city);
    // Puts a city into the box as the user does: shows it and announces it (the box's action).
    void CityBox_ProcessDrop(const CityRecord& city);
    void setShowsCountry(bool on);
    // The Favorites menu as it pops up now.
    QMenu* favoritesMenu();
    QToolButton* menuButton() const { return button_; }
    QLabel* nameLabel() const { return name_; }

Q_SIGNALS:
    void cityChanged(const salatrix::CityRecord& city);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CityBox_HandlePopUp();
    void showName();

    CityRecord city_;
    bool showsCountry_ = true;
    QToolButton* button_;
    QLabel* name_;
    QMenu* menu_;
    QPoint pressAt_;
    bool pressed_ = false;
};

} // namespace salatrix
