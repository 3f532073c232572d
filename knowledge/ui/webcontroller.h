// The web window's controller. It joins the web view (QtWebEngine), its address and web search
// fields and navigation buttons, the bookmarks sheet (the posts of the knowledge base or the
// bookmarks of the user's browsers), the bookmark window that stores a page as a post with the
// page as PDF, and the download window that stores a downloaded file as a post; the knowledge
// base and the other windows it reaches through the LorpostController.
#pragma once

#include "knowledge/core/attachments.h"
#include "knowledge/core/browserbookmarks.h"
#include "knowledge/core/lorpost.h"
#include "knowledge/ui/webside.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QComboBox;
class QPushButton;

namespace lorestash {

class LorpostController;
class WebWindow;
class BookmarksSheet;
class BookmarkWindow;
class DownloadWindow;

class KQWebController : public QObject, public WebSide {
    Q_OBJECT
public:
    explicit KQWebController(LorpostController& controller, QObject* parent = nullptr);
    ~KQWebController() override;

    KQWebController* controller() override { return this; }
    WebWindow* webWindow() const { return webWindow_.get(); }
    BookmarksSheet* bookmarksSheet() const { return bookmarksSheet_.get(); }
    BookmarkWindow* bookmarkWindow() const { return bookmarkWindow_.get(); }
    DownloadWindow* downloadWindow() const { return downloadWindow_.get(); }
    QWebEnginePage* page() const { return page_; }
    const DownloadSession& download() const { return session_; }

    void showWindow() override;
    void hideWindow() override;
    bool isWebWindowVisible() const override;
    // The start page and the search service, after the preferences changed.
    void applySettings() override;
    void loadFentrowWeb();
    QString getWebURLField() const;
    QString getWebTitle() const { return titleString_; }
    bool isLoading() const { return loading_; }
    // The address of a search for text with the search service of the preferences.
    QString searchAddress(const QString& text) const;
    void search(const QString& text);

    // --- bookmarks sheet ---
    void showBookmarks() override;
    void hideBookmarks();
    void pickSafariOrKq();
    void updateKQ();
    void updateSafari();
    void openSelectedBookmark();
    const KQBookDataSource& bookDataSource() const { return bookDS_; }
    // The sources of the sheet's popup: "Lorestash" and the browsers found.
    QStringList bookmarkSources() const;

    // --- bookmark window ---
    void addBookmark() override;
    void openBookmarkWin();
    void updateBookmarkCat();
    void selectedBookmarkCategory();
    void addBookTemplate();
    void addBookTitle();
    void addRemoveBookFile();
    void addBookmarkToKQ();
    void cancelBookmark();

    // --- download window ---
    void openDownloadWin();
    void selectedDownloadCategory();
    void addDownTemplate();
    void addDownTitle();
    void downloadFileToKQ();
    void downloadCancel();
    void cancelDownload();
    void closeDownloadWin();
    void showDownloadErrorInfoSheet();

    // The Close command for one of this controller's windows; false when active is none of them.
    bool handlesClose(QWidget* active) override;
    // Quitting: offers to publish what the bookmark and download windows hold.
    void offerUnfinishedInput() override;
    void refillTemplatePopups(const QStringList& names) override;

Q_SIGNALS:
    // A bookmark or download became a post (or failed to); for tests and the status of the window.
    void bookmarkPublished(bool done);
    void downloadPublished(bool done);
    void downloadFinished(bool ok);

private:
    void downloadRequested(QWebEngineDownloadRequest* request);
    void downloadStateChanged();
    void setDownloadInputsEnabled(bool enabled);
    PostFields bookmarkFields() const;
    PostFields downloadFields() const;
    void setTemplateControls(QComboBox* popup, QPushButton* button);
    void publishDownloadNow();
    void dropDownloadFile();

    LorpostController& controller_;
    std::unique_ptr<WebWindow> webWindow_;
    std::unique_ptr<BookmarksSheet> bookmarksSheet_;
    std::unique_ptr<BookmarkWindow> bookmarkWindow_;
    std::unique_ptr<DownloadWindow> downloadWindow_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    KQBookDataSource bookDS_;
    std::vector<BrowserSource> browsers_;
    QString titleString_;
    QString bookmarkFileName_;
    QString bookmarkTitle_;
    QString downloadTitle_;
    bool loading_ = false;
    bool printing_ = false;
    DownloadSession session_;
    QPointer<QWebEngineDownloadRequest> urlDownload_;
    QString downloadPath_;
    int downloads_ = 0;
};

} // namespace lorestash
