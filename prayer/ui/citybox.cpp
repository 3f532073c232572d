/*
 * Shows one city in a label next to a button that opens the favourites menu, and moves cities in
 * and out by drag and drop. Every box reads one process-wide CityBoxSources, and the menu is
 * rebuilt from it on each pop-up. Menu choices and drops both go through CityBox_ProcessDrop,
 * which shows and announces the city; setCity only shows it. Dragging the label starts a copy drag
 * of the current city once the mouse has moved far enough from the press.
 */
#include "prayer/ui/citybox.h"

#include "prayer/app/citymodels.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace salatrix {

namespace {
CityBoxSources& sharedSources() {
    // A function-local static gives one set shared by every box, made on first use. Its three
    // functions stay empty until setSources fills them.
    static CityBoxSources s;
    return s;
}
} // namespace

void CityBox::setSources(CityBoxSources sources) {
    // All three callbacks are replaced together. Existing boxes use the new ones the next time
    // their menu opens.
    sharedSources() = std::move(sources);
}

const CityBoxSources& CityBox::sources() {
    return sharedSources();
}

CityBox::CityBox(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("favoritesButton"));
    button_->setArrowType(Qt::DownArrow);
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setFixedWidth(21);
    button_->setAccessibleName(tr("Favorites"));
    button_->setToolTip(tr("Favorites"));
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("favoritesMenu"));
    button_->setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &CityBox::CityBox_HandlePopUp);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("cityName"));
    name_->setFrameShape(QFrame::StyledPanel);
    name_->setMinimumWidth(120);
    name_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    name_->installEventFilter(this);
    name_->setToolTip(tr("Drag the city to a list or another city box"));
    layout->addWidget(button_);
    layout->addWidget(name_, 1);
}

void CityBox::setCity(const CityRecord& city) {
    city_ = city;
    showName();
}

void CityBox::CityBox_ProcessDrop(const CityRecord& city) {
    setCity(city);
    Q_EMIT cityChanged(city_);
}

void CityBox::setShowsCountry(bool on) {
    showsCountry_ = on;
    showName();
}

// With the country when the box is wide enough for it, else the city alone.
void CityBox::showName() {
    const QString full = locationText(city_, showsCountry_);
    const QString shortName = locationText(city_, false);
    // The room is the content width less the margin on both sides and 4 pixels; for example, 150
    // wide with margin 0 leaves 146. The country is dropped when the full text does not fit.
    const int room = name_->contentsRect().width() - 2 * name_->margin() - 4;
    name_->setText(name_->fontMetrics().horizontalAdvance(full) <= room ? full : shortName);
    // Screen readers always get the full text, even when the label shows the short one.
    name_->setAccessibleName(full);
    setAccessibleDescription(full);
}

void CityBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width may change which text fits.
    showName();
}

QMenu* CityBox::favoritesMenu() {
    // The menu is rebuilt first, so the caller sees the contents a pop-up would show now.
    CityBox_HandlePopUp();
    return menu_;
}

void CityBox::CityBox_HandlePopUp() {
    // The menu is rebuilt on each pop-up, so changes to home or the favourites show without any
    // notification.
    menu_->clear();
    const CityBoxSources& s = sources();
    if (s.home) {
        const CityRecord home = s.home();
        // home is captured by value, so the action puts in the city as it was when the menu
        // opened.
        menu_->addAction(locationText(home, true), this, [this, home] { CityBox_ProcessDrop(home); });
    }
    QAction* select = menu_->addAction(tr("Select City…"), this, [this] {
        // selectCity is checked again when the action is triggered, because the sources may be
        // replaced while the menu is open.
        if (sources().selectCity)
            sources().selectCity(this);
    });
    // Without a selectCity callback the entry is still listed but greyed out.
    select->setEnabled(static_cast<bool>(s.selectCity));
    menu_->addSeparator();
    if (s.favourites) {
        for (const CityRecord& c : s.favourites())
            menu_->addAction(locationText(c, true), this, [this, c] { CityBox_ProcessDrop(c); });
    }
}

void CityBox::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry a city are taken, and a drag from this box's own label is refused, so
    // a city is not dropped back onto itself.
    if (cityFromMimeData(event->mimeData()) && event->source() != name_) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void CityBox::dragMoveEvent(QDragMoveEvent* event) {
    if (cityFromMimeData(event->mimeData()) && event->source() != name_) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void CityBox::dropEvent(QDropEvent* event) {
    const auto city = cityFromMimeData(event->mimeData());
    if (!city)
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    CityBox_ProcessDrop(*city);
}

bool CityBox::eventFilter(QObject* watched, QEvent* event) {
    // Only events on the name label are handled here; all other objects go to the base class.
    if (watched != name_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        // Only a left press arms a drag. A press with any other button disarms it.
        pressed_ = m->button() == Qt::LeftButton;
        pressAt_ = m->position().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        pressed_ = false;
    } else if (event->type() == QEvent::MouseMove && pressed_) {
        auto* m = static_cast<QMouseEvent*>(event);
        // Short movements below the platform's drag distance are treated as part of a click.
        if ((m->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            // The drag is disarmed before exec, so moves reported after the drag ends do not start
            // a second one.
            pressed_ = false;
            auto* drag = new QDrag(name_);
            drag->setMimeData(cityMimeData(city_, CityDragSource::CityBox));
            drag->exec(Qt::CopyAction);
            // The move that started the drag is consumed. exec returns once the drag is dropped or
            // cancelled.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace salatrix
