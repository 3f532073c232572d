/*
 * Keeps one controller, made on the first sharedInstance call. Its constructor lays the designed
 * controls out in panelInNib_, then awakeFromNib wraps them in a borderless ZVAboutPanel, fills in
 * the texts, pads the credits, centres the panel and connects what should hide it. The panel
 * watches every event in the application and passes key presses and left or right clicks inside
 * itself to its delegate, the controller, which hides it. showPanel resets the scroll and starts a
 * 30 ms timer, and hidePanel stops that timer.
 */
#include "coreframe/ui/zvaboutpanel.h"

#include "ui_zvaboutpanel.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// An unset property reads as an empty string, which sends each caller to its fallback.
QString infoEntry(const char* key) {
    return QCoreApplication::instance()->property(key).toString();
}

} // namespace

// The panel

ZVAboutPanel::ZVAboutPanel(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setFocusPolicy(Qt::ClickFocus); // it becomes the active window when clicked
    // A filter on the application sees events for every object before delivery; this is how keys
    // and clicks aimed at child widgets reach the panel.
    qApp->installEventFilter(this);
}

ZVAboutPanel::~ZVAboutPanel() = default;

// Returning true stops delivery. With no delegate, and for middle clicks or any other event, the
// event goes on as usual.
bool ZVAboutPanel::sendEvent(QObject* receiver, QEvent* event) {
    Q_UNUSED(receiver);
    if (!delegate_)
        return false;
    if (event->type() == QEvent::KeyPress)
        return delegate_->handlesKeyDown(event, this);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            return delegate_->handlesMouseDown(event, this);
    }
    return false;
}

bool ZVAboutPanel::eventFilter(QObject* watched, QEvent* event) {
    // Keys go to the focused child and clicks to the child under the pointer; the panel sees
    // them all first, as a window does.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
        // Only widgets whose top-level window is this panel count, and only while the panel is
        // visible.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this && isVisible())
            return sendEvent(watched, event);
    }
    return QWidget::eventFilter(watched, event);
}

bool ZVAboutPanel::event(QEvent* event) {
    // The controller hides the panel on this signal, so the panel closes once another window
    // becomes active.
    if (event->type() == QEvent::WindowDeactivate)
        Q_EMIT deactivated();
    return QWidget::event(event);
}

// The controller

ZVAboutPanelController* ZVAboutPanelController::sharedInstance() {
    // The QPointer turns null if the controller is deleted with the application object, and a
    // later call builds a new one.
    static QPointer<ZVAboutPanelController> shared;
    if (!shared)
        shared = new ZVAboutPanelController();
    return shared;
}

// ui_ is made in the initialiser list because setupUi in the body needs it. panelInNib_ starts
// with no parent and is reparented into the panel's layout.
ZVAboutPanelController::ZVAboutPanelController() : QObject(qApp), ui_(std::make_unique<Ui::ZVAboutPanel>()) {
    panelInNib_ = new QWidget();
    ui_->setupUi(panelInNib_);
    awakeFromNib();
    // Widgets must go while the application is still whole, not among its leftover children.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // The timer is stopped before the panel goes. panelToDisplay_ is then null, so the
        // destructor deletes nothing and showPanel does nothing.
        stopScrollingAnimation();
        delete panelToDisplay_;
        panelToDisplay_ = nullptr;
    });
}

ZVAboutPanelController::~ZVAboutPanelController() {
    stopScrollingAnimation();
    delete panelToDisplay_; // owns the designed content
}

// The order matters: centring and connecting the deactivated signal both need panelToDisplay_,
// which only createPanelToDisplay makes.
void ZVAboutPanelController::awakeFromNib() {
    createPanelToDisplay();
    displayVersionInfo();
    loadTextToScroll();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = panelToDisplay_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panelToDisplay_->move(frame.topLeft());
    }
    watchForNotificationsWhichShouldHidePanel();
}

// Both return the same widget, once as a scroll area and once as a text browser.
QAbstractScrollArea* ZVAboutPanelController::textScrollView() const {
    return ui_->textView;
}
QTextBrowser* ZVAboutPanelController::textView() const {
    return ui_->textView;
}
QLabel* ZVAboutPanelController::versionField() const {
    return ui_->versionField;
}
QLabel* ZVAboutPanelController::appImage() const {
    return ui_->appImage;
}
QLabel* ZVAboutPanelController::appNameField() const {
    return ui_->appNameField;
}
QLabel* ZVAboutPanelController::copyrightField() const {
    return ui_->copyrightField;
}

void ZVAboutPanelController::createPanelToDisplay() {
    panelToDisplay_ = new ZVAboutPanel();
    panelToDisplay_->setObjectName(QStringLiteral("ZVAboutPanel"));
    // The size is taken from the designed content before the layout reparents it.
    panelToDisplay_->resize(panelInNib_->size());
    QPalette palette = panelToDisplay_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    panelToDisplay_->setPalette(palette);
    // Auto fill paints the white window colour behind the borderless panel.
    panelToDisplay_->setAutoFillBackground(true);
    // With the controller as delegate, any key or left or right click in the panel hides it.
    panelToDisplay_->setDelegate(this);
    auto* layout = new QVBoxLayout(panelToDisplay_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panelInNib_);
}

void ZVAboutPanelController::displayVersionInfo() {
    QString shortVersion = infoEntry("CFBundleShortVersionString");
    if (shortVersion.isEmpty())
        shortVersion = QCoreApplication::applicationVersion();
    ui_->versionField->setText(
        QStringLiteral("Version %1 (build %2)").arg(shortVersion, infoEntry("CFBundleVersion")));

    // When "CFBundleIconFile" is set, the window icon is not tried. If that file does not load,
    // the pixmap stays null and appImage keeps what the design gave it.
    const QString iconFile = infoEntry("CFBundleIconFile");
    QPixmap icon;
    if (!iconFile.isEmpty())
        icon = QPixmap(iconFile);
    else if (!QGuiApplication::windowIcon().isNull())
        icon = QGuiApplication::windowIcon().pixmap(64, 64);
    // The picture is fitted into 64 by 64 keeping its shape; for example, 128 by 64 becomes 64 by
    // 32.
    if (!icon.isNull())
        ui_->appImage->setPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    QString name = infoEntry("CFBundleName");
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    ui_->appNameField->setText(name);
    ui_->copyrightField->setText(infoEntry("NSHumanReadableCopyright"));
}

QString ZVAboutPanelController::textToScroll() const {
    QString credits = infoEntry("Credits");
    if (!credits.isEmpty())
        return credits;
    QFile resource(QStringLiteral(":/Credits.html"));
    if (resource.open(QIODevice::ReadOnly))
        return QString::fromUtf8(resource.readAll());
    return {}; // no credits: the panel shows its name, version and copyright only
}

void ZVAboutPanelController::loadTextToScroll() {
    // setHtml replaces the whole document, so the padding has to be inserted after it.
    ui_->textView->setHtml(textToScroll());
    // Ten empty lines before and after, so the credits scroll in from below and out at the top.
    const QString blank(10, QLatin1Char('\n'));
    QTextCursor cursor(ui_->textView->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(blank);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(blank);
    // The view's own cursor goes back to the start, leaving the text at its top.
    ui_->textView->moveCursor(QTextCursor::Start);
}

void ZVAboutPanelController::watchForNotificationsWhichShouldHidePanel() {
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Any state other than active (inactive, hidden or suspended) hides the panel.
        if (state != Qt::ApplicationActive)
            hidePanel();
    });
    connect(panelToDisplay_, &ZVAboutPanel::deactivated, this, &ZVAboutPanelController::hidePanel);
}

void ZVAboutPanelController::setScrollAmount(float amount) {
    ui_->textView->verticalScrollBar()->setValue(qRound(amount));
    // The viewport is repainted so the new scroll position shows.
    ui_->textView->viewport()->update();
}

// Example with a scroll bar maximum of 200. A tick reading 199 sets 200 and stores 199. The next
// tick reads 200, asks for 201, gets 200, and stores 200. The tick after reads 200, equal to the
// stored value, so it restarts at 0 and sets 1.
void ZVAboutPanelController::scrollOneUnit() {
    auto y = static_cast<float>(ui_->textView->verticalScrollBar()->value());
    // The text did not move on the last tick: its end was reached, so start again at the top.
    if (y == lastScrollAmount_)
        y = 0;
    setScrollAmount(y + 1);
    lastScrollAmount_ = y;
}

void ZVAboutPanelController::startScrollingAnimation() {
    // Only one timer runs; a call while it is running does nothing.
    if (scrollingTimer_)
        return;
    scrollingTimer_ = new QTimer(this);
    scrollingTimer_->setInterval(scrollInterval);
    connect(scrollingTimer_, &QTimer::timeout, this, &ZVAboutPanelController::scrollOneUnit);
    scrollingTimer_->start();
}

void ZVAboutPanelController::stopScrollingAnimation() {
    delete scrollingTimer_;
    scrollingTimer_ = nullptr;
}

void ZVAboutPanelController::showPanel() {
    if (!panelToDisplay_)
        return;
    panelToDisplay_->show();
    panelToDisplay_->raise();
    panelToDisplay_->activateWindow();
    // After showing: the first layout of the credits may move them.
    setScrollAmount(0);
    startScrollingAnimation();
}

void ZVAboutPanelController::hidePanel() {
    // The timer stops whatever hid the panel: a key, a click, deactivation or the program losing
    // focus.
    stopScrollingAnimation();
    if (panelToDisplay_)
        panelToDisplay_->hide();
}

// Returning true keeps the key or click from reaching the child widget it was meant for.
bool ZVAboutPanelController::handlesKeyDown(QEvent*, QWidget*) {
    hidePanel();
    return true;
}

bool ZVAboutPanelController::handlesMouseDown(QEvent*, QWidget*) {
    hidePanel();
    return true;
}
