// The about panel: a borderless window with the program's icon, name, version and copyright
// over credits that scroll up one point every 0.03 seconds and start again at the top. A key, a
// click, the program losing focus or the panel losing its place as the active window hides it.
//
// The texts come from the running program's information entries, which a program sets as
// properties of its application object before showing the panel:
//   "CFBundleName" (else the application name), "CFBundleShortVersionString" (else the
//   application version), "CFBundleVersion" (the build), "NSHumanReadableCopyright",
//   "CFBundleIconFile" (a picture file or resource; else the window icon), and
//   "Credits" (styled text as HTML; else the resource ":/Credits.html").
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class QAbstractScrollArea;
class QEvent;
class QLabel;
class QTextBrowser;
class QTimer;

namespace Ui {
class ZVAboutPanel;
}

// What the panel asks before it handles a key or a click itself.
class ZVAboutPanelDelegate {
public:
    virtual ~ZVAboutPanelDelegate() = default;
    // True when the event was taken care of and should go no further.
    virtual bool handlesKeyDown(QEvent* event, QWidget* window) = 0;
    virtual bool handlesMouseDown(QEvent* event, QWidget* window) = 0;
};

// The borderless window. It can become the active window; a key press or a left or right
// button press anywhere in it goes to the delegate first.
class ZVAboutPanel : public QWidget {
    Q_OBJECT
public:
    explicit ZVAboutPanel(QWidget* parent = nullptr);
    ~ZVAboutPanel() override;
    void setDelegate(ZVAboutPanelDelegate* delegate) { delegate_ = delegate; }
    ZVAboutPanelDelegate* delegate() const { return delegate_; }

    // The event handling of the whole window, children included.
    bool sendEvent(QObject* receiver, QEvent* event);

Q_SIGNALS:
    void deactivated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    ZVAboutPanelDelegate* delegate_ = nullptr;
};

class ZVAboutPanelController : public QObject, public ZVAboutPanelDelegate {
    Q_OBJECT
public:
    // The one controller, built with its panel at the first call.
    static ZVAboutPanelController* sharedInstance();
    ~ZVAboutPanelController() override;

    void showPanel();
    void hidePanel();

    // The steps of building and running the panel.
    void createPanelToDisplay();
    void displayVersionInfo();
    void loadTextToScroll();
    QString textToScroll() const;
    void watchForNotificationsWhichShouldHidePanel();
    void setScrollAmount(float amount);
    void scrollOneUnit();
    void startScrollingAnimation();
    void stopScrollingAnimation();

    bool handlesKeyDown(QEvent* event, QWidget* window) override;
    bool handlesMouseDown(QEvent* event, QWidget* window) override;

    // The controls, named as in the window description.
    QWidget* panelInNib() const { return panelInNib_; }
    ZVAboutPanel* panelToDisplay() const { return panelToDisplay_; }
    QAbstractScrollArea* textScrollView() const;
    QTextBrowser* textView() const;
    QLabel* versionField() const;
    QLabel* appImage() const;
    QLabel* appNameField() const;
    QLabel* copyrightField() const;
    QTimer* scrollingTimer() const { return scrollingTimer_; }
    float lastScrollAmount() const { return lastScrollAmount_; }

    // The tick of the scrolling, in milliseconds.
    static constexpr int scrollInterval = 30;

private:
    ZVAboutPanelController();
    void awakeFromNib();

    std::unique_ptr<Ui::ZVAboutPanel> ui_;
    QWidget* panelInNib_ = nullptr;
    ZVAboutPanel* panelToDisplay_ = nullptr;
    QTimer* scrollingTimer_ = nullptr;
    float lastScrollAmount_ = 0;
};
