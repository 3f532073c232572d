// The older about box: a small window with the program's name, version, copyright and credits
// that creep up by a hundredth of a point on every tick while the window is active, pausing 3
// seconds at the end and again at the top. It reads the same information entries as the
// about panel (coreframe/ui/zvaboutpanel.h).
#pragma once

#include <QObject>
#include <memory>

class QLabel;
class QTextBrowser;
class QTimer;
class QWidget;

namespace Ui {
class ZVAboutBox;
}

class ZVAboutBox : public QObject {
    Q_OBJECT
public:
    // The one box; it is made at the first call.
    static ZVAboutBox* sharedInstance();
    ~ZVAboutBox() override;

    void showPanel();
    void windowDidBecomeKey();
    void windowDidResignKey();
    void scrollCredits();

    QWidget* window() const { return window_; }
    QLabel* appNameField() const;
    QLabel* copyrightField() const;
    QTextBrowser* creditsField() const;
    QLabel* versionField() const;
    QTimer* scrollTimer() const { return scrollTimer_; }
    float currentPosition() const { return currentPosition_; }
    float maxScrollHeight() const { return maxScrollHeight_; }
    double startTime() const { return startTime_; }
    bool restartAtTop() const { return restartAtTop_; }

    // The pause at the end of the credits and again at the top, in seconds.
    static constexpr double pause = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZVAboutBox();
    // Seconds since the archive's reference date, from the services' clock.
    static double now();
    void scrollTo(float position);

    std::unique_ptr<Ui::ZVAboutBox> ui_;
    QWidget* window_ = nullptr;
    QTimer* scrollTimer_ = nullptr;
    float currentPosition_ = 0;
    float maxScrollHeight_ = 0;
    double startTime_ = 0;
    bool restartAtTop_ = false;
};
