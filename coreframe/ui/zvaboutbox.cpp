/*
 * Builds the about box's window on the first showPanel call, refills its texts from the
 * application's properties on each call, and scrolls the credits with a zero-interval timer that
 * exists only while the window is active. An event filter on the window turns activation into
 * windowDidBecomeKey and deactivation or hiding into windowDidResignKey. Each tick of
 * scrollCredits moves a fractional position, and startTime_ holds ticks back to make the pauses at
 * the end and at the top.
 */
#include "coreframe/ui/zvaboutbox.h"

#include "ui_zvaboutbox.h"

#include "platform/calendardate.h"
#include "platform/services.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace {

// A property that was never set gives an empty QVariant, so this returns an empty string.
QString infoEntry(const char* key) {
    return QCoreApplication::instance()->property(key).toString();
}

// The "Credits" property wins over the resource; with neither, the credits are empty.
QString credits() {
    QString text = infoEntry("Credits");
    if (!text.isEmpty())
        return text;
    QFile resource(QStringLiteral(":/Credits.html"));
    return resource.open(QIODevice::ReadOnly) ? QString::fromUtf8(resource.readAll()) : QString();
}

} // namespace

ZVAboutBox* ZVAboutBox::sharedInstance() {
    // The QPointer turns null once the box is deleted with the application object, so a later call
    // builds a new box.
    static QPointer<ZVAboutBox> shared;
    if (!shared)
        shared = new ZVAboutBox();
    return shared;
}

// Parented to the application object, which deletes the box when it goes.
ZVAboutBox::ZVAboutBox() : QObject(qApp) {
    // Widgets must go while the application is still whole, not among its leftover children.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // The timer is stopped first. window_ is then null, so the destructor deletes nothing, and
        // a later showPanel builds a new window and a new ui_.
        windowDidResignKey();
        delete window_;
        window_ = nullptr;
    });
}

ZVAboutBox::~ZVAboutBox() {
    delete window_;
}

// Each of these returns null until the first showPanel has built the window.
QLabel* ZVAboutBox::appNameField() const {
    return ui_ ? ui_->appNameField : nullptr;
}
QLabel* ZVAboutBox::copyrightField() const {
    return ui_ ? ui_->copyrightField : nullptr;
}
QTextBrowser* ZVAboutBox::creditsField() const {
    return ui_ ? ui_->creditsField : nullptr;
}
QLabel* ZVAboutBox::versionField() const {
    return ui_ ? ui_->versionField : nullptr;
}

// Only differences between these values matter: a tick compares them against startTime_, which is
// set to now plus pause.
double ZVAboutBox::now() {
    return platform::CalendarDate(platform::Services::clock().now()).secondsSince2001();
}

void ZVAboutBox::showPanel() {
    if (!window_) {
        // The window stays out of the window list and has no menu: a tool window.
        window_ = new QWidget(nullptr, Qt::Tool);
        ui_ = std::make_unique<Ui::ZVAboutBox>();
        ui_->setupUi(window_);
        window_->installEventFilter(this);
    }
    QString name = infoEntry("CFBundleName");
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    ui_->appNameField->setText(name);
    window_->setWindowTitle(QStringLiteral("About %1").arg(name));
    QString shortVersion = infoEntry("CFBundleShortVersionString");
    if (shortVersion.isEmpty())
        shortVersion = QCoreApplication::applicationVersion();
    ui_->versionField->setText(
        QStringLiteral("Version %1 (build %2)").arg(shortVersion, infoEntry("CFBundleVersion")));
    const QString text = credits();
    ui_->creditsField->setHtml(text);
    ui_->copyrightField->setText(infoEntry("NSHumanReadableCopyright"));
    // The number of characters serves as the distance to scroll, in points.
    maxScrollHeight_ = static_cast<float>(ui_->creditsField->toPlainText().size());

    // The window is centred on the primary screen's free area on every call. With no screen, it
    // stays where it was.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    // The animation restarts only when the window was not already open, so calling this again on
    // an open box keeps the credits where they are. Setting startTime_ to now lets the first tick
    // scroll at once.
    if (!window_->isVisible()) {
        restartAtTop_ = false;
        currentPosition_ = 0;
        startTime_ = now();
        scrollTo(0);
    }
    window_->show();
    window_->raise();
    // Activation brings a WindowActivate event to the filter, which starts the timer.
    window_->activateWindow();
}

// Only the box's own window is watched. The base result is always returned, so no event is held
// back.
bool ZVAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::WindowActivate)
            windowDidBecomeKey();
        else if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide)
            windowDidResignKey();
    }
    return QObject::eventFilter(watched, event);
}

void ZVAboutBox::windowDidBecomeKey() {
    // A second activation keeps the running timer rather than adding another.
    if (scrollTimer_)
        return;
    // As often as the event loop allows.
    scrollTimer_ = new QTimer(this);
    scrollTimer_->setInterval(0);
    connect(scrollTimer_, &QTimer::timeout, this, &ZVAboutBox::scrollCredits);
    scrollTimer_->start();
}

// With no timer, this only sets the null pointer again.
void ZVAboutBox::windowDidResignKey() {
    delete scrollTimer_;
    scrollTimer_ = nullptr;
}

// The scroll bar takes whole points, so at 0.01 per tick the text moves about one point every
// hundred ticks.
void ZVAboutBox::scrollTo(float position) {
    if (ui_)
        ui_->creditsField->verticalScrollBar()->setValue(qRound(position));
}

// Three phases. Example: with 300 characters of credits, 30000 ticks of 0.01 reach the end. Then
// the text rests there for 3 seconds, jumps to the top, rests another 3 seconds, and scrolls again
// from 0.
void ZVAboutBox::scrollCredits() {
    const double t = now();
    // Before startTime_ the tick does nothing; this is how both pauses are kept.
    if (t < startTime_)
        return;
    if (restartAtTop_) {
        restartAtTop_ = false;
        scrollTo(0);
        startTime_ = t + pause;
    } else if (currentPosition_ >= maxScrollHeight_) {
        // The position is reset but nothing is scrolled yet, so the text stays at the bottom
        // through the first pause.
        restartAtTop_ = true;
        currentPosition_ = 0;
        startTime_ = t + pause;
    } else {
        scrollTo(currentPosition_);
        currentPosition_ += 0.01f;
    }
}
