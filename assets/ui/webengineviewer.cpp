// The detail viewer's page view on the web engine: the tallymere_web module.
#include "assets/ui/webviewer.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPointer>
#include <QPrinter>
#include <QUrl>
#include <QWebEngineView>

namespace tallymere {

namespace {

class WebEngineViewer : public WebViewer {
public:
    explicit WebEngineViewer(QWidget* container) : view_(new QWebEngineView(container)) {
        view_->setObjectName(QStringLiteral("webView"));
        view_->setAccessibleName(QCoreApplication::translate("tallymere::MyDocument", "Asset page"));
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        container->layout()->setContentsMargins(0, 0, 0, 0);
        container->layout()->addWidget(view_);
        view_->show();
    }
    // The page goes before the window's other parts.
    ~WebEngineViewer() override { delete view_.data(); }

    QWebEngineView* view() const override { return view_; }
    void setHtml(const QString& html) override { view_->setHtml(html); }
    void load(const QUrl& url) override { view_->load(url); }
    void reload() override { view_->reload(); }
    void print(QPrinter* printer, std::function<void()> done) override {
        QObject::connect(
            view_, &QWebEngineView::printFinished, view_, [done](bool) { done(); }, Qt::SingleShotConnection);
        view_->print(printer);
    }

private:
    QPointer<QWebEngineView> view_;
};

// The viewer is made by this code, in the program (its web module, loaded when the viewer is
// first shown) or in a test that links it.
[[maybe_unused]] const bool factoryGiven = [] {
    WebViewer::setFactory([](QWidget* container) -> std::unique_ptr<WebViewer> {
        return std::make_unique<WebEngineViewer>(container);
    });
    return true;
}();

} // namespace

} // namespace tallymere
