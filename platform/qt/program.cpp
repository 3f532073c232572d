#include "platform/qt/program.h"

#include "platform/filenames.h"
#include "platform/qt/manual.h"
#include "platform/qt/qtservices.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <algorithm>
#include <memory>
#include <optional>

namespace platform {

namespace {

// A standard picture of the style, read when first drawn or measured. The style reads its
// pictures from image files, and the first one read loads the picture plug-ins and the icon
// theme; every window makes some it does not show at once (the menu bar's overflow arrow, a
// toolbar's), which its first frame need not wait for.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option,
                         const QWidget* widget)
        : style_(style), which_(which), widget_(const_cast<QWidget*>(widget)) {
        // What a standard picture reads of its option (the direction, the palette, the state) is
        // in the option's common part.
        if (option)
            option_ = *option;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }

private:
    DeferredStandardIcon(const DeferredStandardIcon&) = default;
    const QIcon& icon() {
        if (!made_ && style_)
            icon_ = style_->standardIcon(which_, option_ ? &*option_ : nullptr, widget_);
        made_ = true;
        return icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    std::optional<QStyleOption> option_;
    QPointer<QWidget> widget_;
    QIcon icon_;
    bool made_ = false;
};

// The close and float buttons of a drawer's title, drawn rather than read: a drawer is often
// in a program's first window, and the style's own pictures are files whose reading loads the
// picture plug-ins and the icon theme before that window's first frame.
class DrawerButtonIcon : public QIconEngine {
public:
    explicit DrawerButtonIcon(bool close) : close_(close) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QColor ink = QGuiApplication::palette().color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        const qreal side = std::min(rect.width(), rect.height());
        const QRectF box(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side,
                         side);
        const qreal margin = side * 0.25;
        const QRectF mark = box.adjusted(margin, margin, -margin, -margin);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPen pen(ink, std::max(1.0, side / 10));
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        if (close_) {
            painter->drawLine(mark.topLeft(), mark.bottomRight());
            painter->drawLine(mark.topRight(), mark.bottomLeft());
        } else {
            // Two windows, one behind the other.
            const qreal step = mark.width() / 4;
            painter->drawRect(mark.adjusted(0, step, -step, 0));
            painter->drawPolyline(QList<QPointF>{{mark.left() + step, mark.top() + step},
                                                 {mark.left() + step, mark.top()},
                                                 {mark.right(), mark.top()},
                                                 {mark.right(), mark.bottom() - step},
                                                 {mark.right() - step, mark.bottom() - step}});
        }
        painter->restore();
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new DrawerButtonIcon(close_); }

private:
    bool close_;
};

// The desktop's style, its standard pictures read when first needed.
class DeferredIconsStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which == SP_DockWidgetCloseButton || which == SP_TitleBarNormalButton)
            return QIcon(new DrawerButtonIcon(which == SP_DockWidgetCloseButton));
        return QIcon(new DeferredStandardIcon(baseStyle(), which, option, widget));
    }
    // A group box's frame, which the style draws from a picture file (loading the picture
    // plug-ins at the first frame of any window with a group box), drawn here as lines.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameGroupBox || !option) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Below the title, as the style places it.
        constexpr int titleGap = 3;
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        const int top = box && !box->isCheckable() && box->title().isEmpty()
                            ? titleGap
                            : std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                       option->fontMetrics.height()) +
                                  titleGap;
        const QRectF frame = QRectF(option->rect.adjusted(0, top, 0, 0)).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor window = option->palette.color(QPalette::Window);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(window.darker(130));
        painter->setBrush(window.darker(103));
        painter->drawRoundedRect(frame, 2, 2);
        painter->restore();
    }
};

} // namespace

int runProgram(int argc, char** argv, const ProgramInfo& info, const std::vector<Subcommand>& subcommands,
               const WindowFactory& startWindows) {
    // The build asks for the manual page and the shell completion, made from this same table.
    if (const std::optional<int> status = printBuildText(argc, argv, info, subcommands))
        return *status;
    // The arguments as the bytes they were, so a file name that is not UTF-8 reaches the file
    // system unchanged.
    const QStringList args = argumentsOf(argc, argv);
    if (!args.isEmpty()) {
        const QString& first = args.first();
        if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
            first == QLatin1String("help")) {
            CommandIO io;
            io.out << programHelp(info, subcommands);
            return io.out.flush() ? 0 : 1;
        }
        if (first == QLatin1String("--version")) {
            CommandIO io;
            io.out << info.name << ' ' << info.version << '\n';
            return io.out.flush() ? 0 : 1;
        }
        if (const Subcommand* c = findSubcommand(subcommands, first)) {
            std::unique_ptr<QCoreApplication> app;
            if (c->draws) {
                // Fonts and painting need a GUI application, not a screen.
                if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                    qputenv("QT_QPA_PLATFORM", "offscreen");
                app = std::make_unique<QGuiApplication>(argc, argv);
            } else {
                app = std::make_unique<QCoreApplication>(argc, argv);
            }
            QCoreApplication::setApplicationName(info.name);
            QCoreApplication::setApplicationVersion(info.version);
            CommandIO io;
            return runSubcommand(info, *c, args.mid(1), io);
        }
        if (first.startsWith(QLatin1Char('-'))) {
            CommandIO io;
            io.err << info.command << ": unknown option '" << first << "'\n\n"
                   << programHelp(info, subcommands);
            io.err.flush();
            return 2;
        }
    }
    QApplication app(argc, argv);
    QApplication::setStyle(new DeferredIconsStyle);
    QApplication::setApplicationName(info.name);
    QApplication::setApplicationDisplayName(info.name);
    QApplication::setApplicationVersion(info.version);
    QApplication::setDesktopFileName(info.command);
    installQtServices(info.name);
    if (!startWindows(app, args))
        return 1;
    return QApplication::exec();
}

QMainWindow* makeBasicMainWindow(const ProgramInfo& info) {
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(info.name);
    window->resize(640, 400);
    QMenu* file = window->menuBar()->addMenu(QObject::tr("&File"));
    QAction* quit = file->addAction(QObject::tr("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, qApp, &QApplication::quit);
    QMenu* help = window->menuBar()->addMenu(QObject::tr("&Help"));
    QAction* about = help->addAction(QObject::tr("&About %1").arg(info.name));
    QObject::connect(about, &QAction::triggered, window, [window, info] {
        QMessageBox::about(
            window, QObject::tr("About %1").arg(info.name),
            QStringLiteral("<b>%1</b> %2<p>%3</p>").arg(info.name, info.version, info.description));
    });
    return window;
}

} // namespace platform
