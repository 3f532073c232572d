/*
 * Runs the program's web side. One KQWebController owns the web window, the bookmarks sheet (a
 * child of the web window), the bookmark and download windows, and a private QWebEngineProfile
 * with its single page. Page signals keep loading_ and titleString_ up to date, and the bookmark
 * and download windows read them when they open. A bookmark is published at once, or first printed
 * to PDF while printing_ blocks a second attempt. A download is written to the temp folder under a
 * name of its own and tracked by urlDownload_ and session_; it is published when the user asks and
 * the file is there, possibly only once the download has ended. A static initializer registers a
 * factory, so LorpostController can build this class without naming it.
 */
#include "knowledge/ui/webcontroller.h"

#include "knowledge/ui/accessiblenames.h"
#include "knowledge/ui/bookmarkssheet.h"
#include "knowledge/ui/bookmarkwindow.h"
#include "knowledge/ui/downloadwindow.h"
#include "knowledge/ui/lorpostcontroller.h"
#include "knowledge/ui/webwindow.h"
#include "knowledge/ui/windowhelpers.h"

#include "ui_bookmarkssheet.h"
#include "ui_bookmarkwindow.h"
#include "ui_downloadwindow.h"
#include "ui_webwindow.h"

#include "knowledge/core/locations.h"
#include "knowledge/core/rules.h"

#include "platform/preferences.h"
#include "platform/services.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPageLayout>
#include <QPageSize>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace lorestash {

namespace {

// A page that asks for a new window gets this one: the web window shows one page at a time.
class LorestashPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // Returning this page means that links and scripts asking for a new window load into the
    // current page instead.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }
};

// Only category, topic and entry count. Version, URL and file may be empty. The cancel paths use
// this to decide whether there is a post worth offering to publish.
bool filled(const PostFields& f) {
    return !f.topic.isEmpty() && !f.category.isEmpty() && !f.entry.isEmpty();
}

// The web window's side is made by this code, in the program (its web module, loaded when the
// web window first opens) or in a test that links it.
[[maybe_unused]] const bool factoryGiven = [] {
    // The unique_ptr<WebSide> return type requires KQWebController to convert to WebSide. The
    // lambda runs during static initialization of this file, before any controller asks for a web
    // side.
    LorpostController::setWebSideFactory([](LorpostController& controller) -> std::unique_ptr<WebSide> {
        return std::make_unique<KQWebController>(controller);
    });
    // The value exists only so the lambda above runs exactly once.
    return true;
}();

} // namespace

// bookmarksSheet_ is built from webWindow_.get(), so webWindow_ must be declared before
// bookmarksSheet_ in the class: members are initialized in declaration order, not list order.
KQWebController::KQWebController(LorpostController& controller, QObject* parent)
    : QObject(parent), controller_(controller), webWindow_(std::make_unique<WebWindow>()),
      bookmarksSheet_(std::make_unique<BookmarksSheet>(webWindow_.get())),
      bookmarkWindow_(std::make_unique<BookmarkWindow>()),
      downloadWindow_(std::make_unique<DownloadWindow>()) {
    // The engine keeps its cache and cookies in the program's own folders.
    profile_ = new QWebEngineProfile(QStringLiteral("Lorestash"), this);
    // This sets the profile's default folder. downloadRequested also points each accepted request
    // at this folder.
    profile_->setDownloadPath(controller_.tempFolder().path());
    // Built on profile_, so the page must be deleted before the profile (see the destructor).
    page_ = new LorestashPage(profile_, this);
    auto& w = webWindow_->ui();
    w.webView->setPage(page_);
    // Without a parent, the flag simply keeps both windows as separate top-level windows.
    bookmarkWindow_->setWindowFlag(Qt::Window);
    downloadWindow_->setWindowFlag(Qt::Window);

    // Tooltips.
    w.webBookmarkButton->setToolTip(tr("Show Bookmarks"));
    w.addBookmarkButton->setToolTip(tr("Bookmark this page in Lorestash"));
    w.webBackButton->setToolTip(tr("Back"));
    w.webForwardButton->setToolTip(tr("Forward"));
    w.webStopButton->setToolTip(tr("Stop"));
    w.webReloadButton->setToolTip(tr("Reload"));
    w.webURLField->setToolTip(tr("Enter URL"));
    auto& b = bookmarkWindow_->ui();
    auto& d = downloadWindow_->ui();
    // The bookmark and download windows share these texts so their matching fields read the same.
    const QString category = tr("Enter category or choose a previous entered category [mandatory input]");
    const QString topic =
        tr("Enter topic or choose a previous entered topic (from category) [mandatory input]");
    const QString entry = tr("Enter description/information/keywords [mandatory input]");
    b.bookwincat->setToolTip(category);
    d.downwincat->setToolTip(category);
    b.bookwintop->setToolTip(topic);
    d.downwintop->setToolTip(topic);
    b.bookVersion->setToolTip(tr("Enter versionstring"));
    d.downVersion->setToolTip(tr("Enter versionstring"));
    b.bookEntryField->setToolTip(entry);
    d.downEntryField->setToolTip(entry);
    b.bookPublishButton->setToolTip(tr("Publish post to Lorestash"));
    d.downPublishButton->setToolTip(tr("Publish post to Lorestash"));
    b.bookURL->setToolTip(tr("Edit URL"));
    b.bookAddTopic->setToolTip(tr("Add webpagetitle as topic"));
    d.downAddTopButton->setToolTip(tr("Add webpagetitle as topic"));
    d.downURL->setToolTip(tr("URL for downloadfile"));
    d.downFile->setToolTip(tr("Downloadfile-name"));
    d.downProgress->setToolTip(tr("Downloadprogress in %"));
    d.downCancelButton->setToolTip(tr("Cancel download"));

    // The web view.
    connect(w.webBackButton, &QToolButton::clicked, page_->action(QWebEnginePage::Back), &QAction::trigger);
    connect(w.webForwardButton, &QToolButton::clicked, page_->action(QWebEnginePage::Forward),
            &QAction::trigger);
    connect(w.webStopButton, &QToolButton::clicked, page_->action(QWebEnginePage::Stop), &QAction::trigger);
    connect(w.webReloadButton, &QToolButton::clicked, page_->action(QWebEnginePage::Reload),
            &QAction::trigger);
    // Back and Forward follow the page's actions. Stop follows loading_ rather than the Stop
    // action, so it is enabled exactly between loadStarted and loadFinished.
    const auto navigation = [this] {
        auto& ui = webWindow_->ui();
        ui.webBackButton->setEnabled(page_->action(QWebEnginePage::Back)->isEnabled());
        ui.webForwardButton->setEnabled(page_->action(QWebEnginePage::Forward)->isEnabled());
        ui.webStopButton->setEnabled(loading_);
    };
    // Reruns the sync whenever the page changes the enabled state of one of these actions, for
    // example after navigating back.
    for (auto a : {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Stop})
        connect(page_->action(a), &QAction::changed, this, navigation);
    // loading_ is set before navigation() runs, so Stop is enabled in the same pass. addBookmark
    // refuses while it is true.
    connect(page_, &QWebEnginePage::loadStarted, this, [this, navigation] {
        loading_ = true;
        webWindow_->ui().webProgress->setValue(0);
        navigation();
    });
    // loadProgress reports 0–100, the bar's range, so it is passed straight through.
    connect(page_, &QWebEnginePage::loadProgress, webWindow_->ui().webProgress, &QProgressBar::setValue);
    // The bar drops back to 0 at the end instead of staying full.
    connect(page_, &QWebEnginePage::loadFinished, this, [this, navigation] {
        loading_ = false;
        webWindow_->ui().webProgress->setValue(0);
        navigation();
    });
    // The built-in qrc: start page leaves the field empty, so no internal address is shown or
    // bookmarked from it.
    connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (url.scheme() != QLatin1String("qrc"))
            webWindow_->ui().webURLField->setText(url.toString());
        else
            webWindow_->ui().webURLField->clear();
    });
    // titleString_ is kept for the bookmark and download windows. A title "GNU grep" gives the
    // window title "GNU grep – Lorestash Web"; an empty title gives "Lorestash Web".
    connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        titleString_ = title;
        webWindow_->setWindowTitle(title.isEmpty() ? tr("Lorestash Web") : title + tr(" – Lorestash Web"));
    });
    // Blank input is ignored. Other text is trimmed and passed through urlToOpen before loading.
    connect(w.webURLField, &QLineEdit::returnPressed, this, [this] {
        const QString text = webWindow_->ui().webURLField->text().trimmed();
        if (!text.isEmpty())
            page_->load(QUrl(urlToOpen(text)));
    });
    connect(w.webSearchField, &QLineEdit::returnPressed, this,
            [this] { search(webWindow_->ui().webSearchField->text()); });
    connect(w.addBookmarkButton, &QToolButton::clicked, this, &KQWebController::addBookmark);
    connect(w.webBookmarkButton, &QToolButton::clicked, this, &KQWebController::showBookmarks);
    connect(profile_, &QWebEngineProfile::downloadRequested, this, &KQWebController::downloadRequested);
    // Closing the web window goes through the controller rather than only hiding it.
    webWindow_->onClose = [this] { controller_.closeWeb(); };

    // The bookmarks sheet.
    auto& s = bookmarksSheet_->ui();
    // Both columns stretch to share the width. Row numbers are hidden.
    s.BookDSTabel->setModel(&bookDS_);
    s.BookDSTabel->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    s.BookDSTabel->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    s.BookDSTabel->verticalHeader()->hide();
    // Picking a source in the popup reloads the table from Lorestash or from a browser.
    connect(s.BookmarkPopup, &QComboBox::activated, this, &KQWebController::pickSafariOrKq);
    // Typing filters the table as the text changes.
    connect(s.bookSearchField, &QLineEdit::textChanged, &bookDS_, &KQBookDataSource::setSearchString);
    connect(s.BookDSTabel, &QTableView::doubleClicked, this, &KQWebController::openSelectedBookmark);
    connect(s.openBookmarkButton, &QPushButton::clicked, this, &KQWebController::openSelectedBookmark);
    connect(s.hideBookmarksButton, &QPushButton::clicked, this, &KQWebController::hideBookmarks);
    // Blocks input to the web window while the sheet is shown.
    bookmarksSheet_->setWindowModality(Qt::WindowModal);
    bookmarksSheet_->onClose = [this] { hideBookmarks(); };

    // The bookmark window.
    connect(b.bookwincat, &QComboBox::activated, this, &KQWebController::selectedBookmarkCategory);
    connect(b.bookTemplateButton, &QPushButton::clicked, this, &KQWebController::addBookTemplate);
    connect(b.bookAddTopic, &QPushButton::clicked, this, &KQWebController::addBookTitle);
    connect(b.bookFileRemoveOrAddButton, &QPushButton::clicked, this, &KQWebController::addRemoveBookFile);
    connect(b.bookPublishButton, &QPushButton::clicked, this, &KQWebController::addBookmarkToKQ);
    connect(b.cancelBookmarkButton, &QPushButton::clicked, this, &KQWebController::cancelBookmark);
    // Closing the bookmark window goes through cancelBookmark, which may offer to publish what was
    // typed.
    bookmarkWindow_->onClose = [this] { cancelBookmark(); };

    // The download window.
    connect(d.downwincat, &QComboBox::activated, this, &KQWebController::selectedDownloadCategory);
    connect(d.downTemplateButton, &QPushButton::clicked, this, &KQWebController::addDownTemplate);
    connect(d.downAddTopButton, &QPushButton::clicked, this, &KQWebController::addDownTitle);
    connect(d.downPublishButton, &QPushButton::clicked, this, &KQWebController::downloadFileToKQ);
    connect(d.downCancelButton, &QPushButton::clicked, this, &KQWebController::downloadCancel);
    connect(d.closeDownloadButton, &QPushButton::clicked, this, &KQWebController::cancelDownload);
    // The same applies to the download window, through cancelDownload.
    downloadWindow_->onClose = [this] { cancelDownload(); };

    // Fills the template popups before first use; refillTemplatePopups is also public for later
    // changes.
    refillTemplatePopups(controller_.templateNames());
    applySettings();
    // Runs after applySettings, so the start page loads with the current preferences.
    loadFentrowWeb();
    for (QWidget* window :
         {static_cast<QWidget*>(webWindow_.get()), static_cast<QWidget*>(bookmarksSheet_.get()),
          static_cast<QWidget*>(bookmarkWindow_.get()), static_cast<QWidget*>(downloadWindow_.get())})
        nameHelperButtons(window);
}

// Cancels a running download and deletes its temporary file before the windows and engine objects
// go away.
KQWebController::~KQWebController() {
    if (urlDownload_)
        urlDownload_->cancel();
    dropDownloadFile();
    // The sheet goes before the window it belongs to, the view before its page, the page before
    // its profile.
    bookmarksSheet_.reset();
    webWindow_.reset();
    // page_ and profile_ are also children of this. QObject deletes its children only after this
    // body, in creation order, which would delete the profile first. Deleting them here gives
    // page-then-profile.
    delete page_;
    delete profile_;
}

void KQWebController::showWindow() {
    present(webWindow_.get());
}

// The sheet is hidden as well, since it belongs to the web window.
void KQWebController::hideWindow() {
    bookmarksSheet_->hide();
    webWindow_->hide();
}

bool KQWebController::isWebWindowVisible() const {
    return webWindow_->isVisible();
}

void KQWebController::applySettings() {
    const QString service = controller_.prefs().stringValue(kSearchServiceKey);
    webWindow_->ui().webSearchField->setToolTip(tr("Search the web with %1").arg(QUrl(service).host()));
    webWindow_->ui().webSearchField->setPlaceholderText(QUrl(service).host());
}

// With no start page set, the built-in page from the resources is loaded.
void KQWebController::loadFentrowWeb() {
    const QString start = controller_.prefs().stringValue(kStartPageKey);
    page_->load(start.isEmpty() ? QUrl(QStringLiteral("qrc:/lorestash/start.html")) : QUrl(urlToOpen(start)));
}

QString KQWebController::getWebURLField() const {
    return webWindow_->ui().webURLField->text();
}

QString KQWebController::searchAddress(const QString& text) const {
    QString service = controller_.prefs().stringValue(kSearchServiceKey);
    while (service.endsWith(QLatin1Char('/')))
        service.chop(1);
    return webSearchAddress(text, service);
}

void KQWebController::search(const QString& text) {
    if (text.isEmpty())
        return;
    // StrictMode parsing is used, so a malformed address is not silently repaired.
    page_->load(QUrl(searchAddress(text), QUrl::StrictMode));
}

// --- bookmarks sheet ---

QStringList KQWebController::bookmarkSources() const {
    // Lorestash is always entry 0. Browser i sits at entry i + 1, which updateSafari relies on.
    QStringList names{QStringLiteral("Lorestash")};
    for (const BrowserSource& b : browsers_)
        names << b.name;
    return names;
}

// Browsers are searched again each time the sheet opens. The previous choice is kept by its text;
// if it is gone, findText gives -1 and max() falls back to entry 0.
void KQWebController::showBookmarks() {
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    browsers_ = findBrowserSources(QDir::homePath(), configHome);
    auto& s = bookmarksSheet_->ui();
    const QString current = s.BookmarkPopup->currentText();
    {
        // The refill sends no signals. The table is loaded once, by the explicit pickSafariOrKq
        // below.
        const QSignalBlocker block(s.BookmarkPopup);
        s.BookmarkPopup->clear();
        s.BookmarkPopup->addItems(bookmarkSources());
        s.BookmarkPopup->setCurrentIndex(std::max(0, s.BookmarkPopup->findText(current)));
    }
    // With only Lorestash in the list there is nothing to choose, so the popup is disabled.
    s.BookmarkPopup->setEnabled(s.BookmarkPopup->count() > 1);
    pickSafariOrKq();
    present(bookmarksSheet_.get());
    s.bookSearchField->setFocus();
}

void KQWebController::hideBookmarks() {
    bookmarksSheet_->hide();
}

// Index 0, or -1 for an empty popup, shows Lorestash's own posts. Any other index shows a
// browser's bookmarks.
void KQWebController::pickSafariOrKq() {
    if (bookmarksSheet_->ui().BookmarkPopup->currentIndex() <= 0)
        updateKQ();
    else
        updateSafari();
}

void KQWebController::updateKQ() {
    bookDS_.setPosts(controller_.knowledgeBase().postCollection());
}

void KQWebController::updateSafari() {
    // The Lorestash entry is skipped: popup index 2 gives browsers_[1]. An index outside browsers_
    // leaves the table unchanged.
    const int index = bookmarksSheet_->ui().BookmarkPopup->currentIndex() - 1;
    if (index < 0 || index >= int(browsers_.size()))
        return;
    QString why;
    if (auto bookmarks = readBrowserBookmarks(browsers_[size_t(index)], &why)) {
        bookDS_.setBookmarks(std::move(*bookmarks));
        return;
    }
    // On a read failure the table is emptied, so no bookmarks from the previous source stay, and
    // the reason is shown.
    bookDS_.setBookmarks({});
    inform(bookmarksSheet_.get(), tr("Bookmarks Not Read"), why, platform::Alert::Style::Warning);
}

void KQWebController::openSelectedBookmark() {
    // Only the first selected row is opened. No selection, or an entry without a URL, just beeps.
    const QModelIndexList rows = bookmarksSheet_->ui().BookDSTabel->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        beep();
        return;
    }
    const QString url = bookDS_.entry(rows.first().row()).url;
    if (url.isEmpty()) {
        beep();
        return;
    }
    // The sheet is hidden before the page starts loading.
    hideBookmarks();
    page_->load(QUrl(urlToOpen(url)));
}

// --- bookmark window ---

void KQWebController::setTemplateControls(QComboBox* popup, QPushButton* button) {
    // The template controls are enabled only when the store holds at least one template.
    lorestash::setTemplateControls(popup, button,
                                   controller_.knowledgeBase().templateStore().getCollectionSize() > 0);
}

void KQWebController::refillTemplatePopups(const QStringList& names) {
    for (QComboBox* popup :
         {bookmarkWindow_->ui().bookTemplatePopup, downloadWindow_->ui().downTemplatePopup}) {
        // Blocked so clearing and refilling the popups sends no selection signals.
        const QSignalBlocker block(popup);
        popup->clear();
        popup->addItems(names);
    }
}

void KQWebController::addBookmark() {
    // Refused while the page is loading or being printed, because the URL, title and PDF would not
    // match a finished page.
    if (loading_ || printing_) {
        beep();
        return;
    }
    openBookmarkWin();
    updateBookmarkCat();
    setTemplateControls(bookmarkWindow_->ui().bookTemplatePopup, bookmarkWindow_->ui().bookTemplateButton);
}

// The window is filled from the URL field and the cached page title. The PDF name derived from the
// title is kept in bookmarkFileName_, so "Add" can restore it after "Remove".
void KQWebController::openBookmarkWin() {
    auto& b = bookmarkWindow_->ui();
    b.bookURL->setText(getWebURLField());
    bookmarkTitle_ = titleString_;
    bookmarkFileName_ = bookmarkFileName(titleString_);
    b.bookFile->setText(bookmarkFileName_);
    b.bookFile->setToolTip(tr("Chosen PDF-name"));
    b.bookFileRemoveOrAddButton->setText(tr("Remove"));
    b.bookFileRemoveOrAddButton->setToolTip(tr("Remove PDF-attachment"));
    b.bookVersion->clear();
    b.bookEntryField->clear();
    b.bookPublishButton->setEnabled(true);
    present(bookmarkWindow_.get());
    b.bookwincat->setFocus();
}

void KQWebController::updateBookmarkCat() {
    auto& b = bookmarkWindow_->ui();
    // Topics stay empty until a category is picked (selectedBookmarkCategory).
    setComboItems(b.bookwincat, controller_.knowledgeBase().categoryList(), QString());
    setComboItems(b.bookwintop, {}, QString());
}

void KQWebController::selectedBookmarkCategory() {
    auto& b = bookmarkWindow_->ui();
    setComboItems(b.bookwintop, controller_.knowledgeBase().topicList(b.bookwincat->currentText()),
                  QString());
}

void KQWebController::addBookTemplate() {
    auto& b = bookmarkWindow_->ui();
    // An unknown template name does nothing. Otherwise the template is merged into the entry text
    // by insertTemplate.
    if (const Mall* m =
            controller_.knowledgeBase().templateStore().getMallWithName(b.bookTemplatePopup->currentText()))
        b.bookEntryField->setPlainText(insertTemplate(b.bookEntryField->toPlainText(), m->getContents()));
}

void KQWebController::addBookTitle() {
    bookmarkWindow_->ui().bookwintop->setEditText(bookmarkTitle_);
}

void KQWebController::addRemoveBookFile() {
    auto& b = bookmarkWindow_->ui();
    // The button's own text holds the state: "Remove" means a PDF attachment is chosen. An empty
    // bookFile means no attachment.
    if (b.bookFileRemoveOrAddButton->text() == tr("Remove")) {
        b.bookFileRemoveOrAddButton->setText(tr("Add"));
        b.bookFileRemoveOrAddButton->setToolTip(tr("Add PDF-attachment"));
        b.bookFile->clear();
        b.bookFile->setToolTip(QString());
    } else {
        b.bookFileRemoveOrAddButton->setText(tr("Remove"));
        b.bookFileRemoveOrAddButton->setToolTip(tr("Remove PDF-attachment"));
        b.bookFile->setText(bookmarkFileName_);
        b.bookFile->setToolTip(tr("Chosen PDF-name"));
    }
}

PostFields KQWebController::bookmarkFields() const {
    auto& b = bookmarkWindow_->ui();
    // The order is category, topic, version, URL, file, entry, matching PostFields' member order.
    return {b.bookwincat->currentText(), b.bookwintop->currentText(), b.bookVersion->text(),
            b.bookURL->text(),           b.bookFile->text(),          b.bookEntryField->toPlainText()};
}

void KQWebController::addBookmarkToKQ() {
    PostFields fields = bookmarkFields();
    // printing_ is checked so a second press during printing publishes nothing twice.
    if (refusalReason(fields, Workflow::Bookmark) || printing_) {
        beep();
        return;
    }
    auto& b = bookmarkWindow_->ui();
    // The attachment name is normalized and shown back in the field.
    fields.file = bookmarkAttachmentName(fields.file);
    b.bookFile->setText(fields.file);
    // fields is captured by value, so the lambda still has the input after the asynchronous print
    // returns.
    const auto publish = [this, fields](const QByteArray& pdf) {
        const Result r = controller_.knowledgeBase().publishBookmark(fields, pdf);
        if (r.status == Result::Status::Failed) {
            controller_.report(r, bookmarkWindow_.get()); // the window keeps the input
            Q_EMIT bookmarkPublished(false);
            return;
        }
        // Only on success is the window hidden and cleared. The report goes to the web window
        // because the bookmark window is hidden.
        bookmarkWindow_->hide();
        controller_.report(r, webWindow_.get());
        auto& ui = bookmarkWindow_->ui();
        ui.bookwincat->setEditText(QString());
        ui.bookwintop->setEditText(QString());
        ui.bookVersion->clear();
        ui.bookEntryField->clear();
        Q_EMIT bookmarkPublished(r.done());
    };
    // Without an attachment the post is published at once with empty PDF data.
    if (fields.file.isEmpty()) {
        publish({});
        return;
    }
    // The page as PDF first: the post is published with its attachment or not at all.
    printing_ = true;
    b.bookPublishButton->setEnabled(false);
    // A4 portrait with 36-point margins on each side, half an inch.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                             QPageLayout::Point);
    // The print callback may run after this controller is gone. QPointer turns that into a no-op.
    QPointer<KQWebController> self(this);
    page_->printToPdf(
        [self, publish](const QByteArray& pdf) {
            if (!self)
                return;
            // printing_ is cleared and the button re-enabled before either outcome, so the user
            // can try again.
            self->printing_ = false;
            self->bookmarkWindow_->ui().bookPublishButton->setEnabled(true);
            // Empty data means printing failed. Nothing is published, and the window keeps its
            // input.
            if (pdf.isEmpty()) {
                inform(self->bookmarkWindow_.get(), tr("Not Published"),
                       tr("The page could not be printed as a PDF file; nothing was published."),
                       platform::Alert::Style::Critical);
                Q_EMIT self->bookmarkPublished(false);
                return;
            }
            publish(pdf);
        },
        layout);
}

void KQWebController::cancelBookmark() {
    // Closing with category, topic and entry filled offers to publish. Answer 0 means "Publish".
    if (filled(bookmarkFields())) {
        beep();
        if (ask(bookmarkWindow_.get(), tr("Warning!"),
                tr("The post is ready for publishing!\nDo you want to publish the post?"),
                {tr("Publish"), tr("Cancel")}) == 0) {
            addBookmarkToKQ();
            // While the PDF is printing the window stays open; the publish lambda hides it after a
            // successful store.
            if (printing_)
                return; // the window closes when the page has been stored
        }
    }
    // Reached after a decline, after an unfilled window, or after a publish without a PDF.
    bookmarkWindow_->hide();
}

// --- downloads ---

void KQWebController::setDownloadInputsEnabled(bool enabled) {
    // Disables or enables every input of the download window, for example while a publish waits
    // for the download to end.
    auto& d = downloadWindow_->ui();
    for (QWidget* w : {static_cast<QWidget*>(d.downwincat), static_cast<QWidget*>(d.downwintop),
                       static_cast<QWidget*>(d.downVersion), static_cast<QWidget*>(d.downURL),
                       static_cast<QWidget*>(d.downEntryField), static_cast<QWidget*>(d.downPublishButton),
                       static_cast<QWidget*>(d.downAddTopButton)})
        w->setEnabled(enabled);
    // Enabling restores the template controls only if templates exist. Disabling turns them off
    // unconditionally.
    if (enabled)
        setTemplateControls(d.downTemplatePopup, d.downTemplateButton);
    else {
        d.downTemplatePopup->setEnabled(false);
        d.downTemplateButton->setEnabled(false);
    }
}

// Resets the window for a new post. The URL and title come from the current page, and the progress
// bar returns to 0–100.
void KQWebController::openDownloadWin() {
    auto& d = downloadWindow_->ui();
    setDownloadInputsEnabled(true);
    setComboItems(d.downwincat, controller_.knowledgeBase().categoryList(), QString());
    setComboItems(d.downwintop, {}, QString());
    d.downFile->clear();
    d.downVersion->clear();
    d.downEntryField->clear();
    downloadTitle_ = titleString_;
    d.downURL->setText(getWebURLField());
    d.downProgress->setRange(0, 100);
    d.downProgress->setValue(0);
    present(downloadWindow_.get());
    d.downwincat->setFocus();
}

// Deleting the temporary file and forgetting its path. With no path it only clears.
void KQWebController::dropDownloadFile() {
    if (!downloadPath_.isEmpty())
        QFile::remove(downloadPath_);
    downloadPath_.clear();
}

void KQWebController::downloadRequested(QWebEngineDownloadRequest* request) {
    // One download at a time. If the window is already open or a download is running, both the new
    // request and the running one are cancelled.
    if (downloadWindow_->isVisible() || session_.isDownloading()) {
        // One download at a time: the running one and the new one both end.
        beep();
        request->cancel();
        // urlDownload_ is cleared before cancel(), so the running request's finish signal fails
        // the request != urlDownload_ test in downloadStateChanged.
        QPointer<QWebEngineDownloadRequest> running = urlDownload_;
        urlDownload_ = nullptr;
        if (running)
            running->cancel();
        session_.failed();
        dropDownloadFile();
        downloadWindow_->ui().downProgress->setValue(0);
        showDownloadErrorInfoSheet();
        downloadWindow_->hide();
        return;
    }
    openDownloadWin();
    auto& d = downloadWindow_->ui();
    // The engine's suggested name and the source URL are shown before the file is renamed below.
    d.downFile->setText(request->downloadFileName());
    d.downURL->setText(request->url().toString());
    // Written in the program's private folder under a name of its own, never where a file
    // of the user or of another program could be.
    const QString name = QStringLiteral("download-%1").arg(++downloads_);
    downloadPath_ = QDir(controller_.tempFolder().path()).filePath(name);
    QFile::remove(downloadPath_);
    request->setDownloadDirectory(controller_.tempFolder().path());
    request->setDownloadFileName(name);
    urlDownload_ = request;
    session_.begin();
    // The total may still be unknown here; totalBytesChanged handles a later value.
    session_.response(request->totalBytes());
    const auto progress = [this] {
        if (!urlDownload_)
            return;
        // The session gets only the increase. If it has counted 4000 bytes and the engine reports
        // 6500, 2500 is added.
        session_.received(urlDownload_->receivedBytes() - session_.didLength());
        auto& ui = downloadWindow_->ui();
        // With a known total the bar shows a percentage. Without one, a 0–0 range makes it a busy
        // indicator.
        if (const auto p = session_.progress()) {
            ui.downProgress->setRange(0, 100);
            ui.downProgress->setValue(int(*p));
        } else {
            ui.downProgress->setRange(0, 0); // no length announced: activity only
        }
    };
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, [this, progress] {
        // A total that arrives late is passed to the session only if it had none. The count
        // already received is added back afterwards, so progress does not restart.
        if (urlDownload_ && session_.allLength() <= 0) {
            const qint64 received = session_.didLength();
            session_.response(urlDownload_->totalBytes());
            session_.received(received);
        }
        progress();
    });
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, progress);
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this,
            &KQWebController::downloadStateChanged);
    // Accepted only after all signals are connected, so no progress or finish report is missed.
    request->accept();
}

void KQWebController::downloadStateChanged() {
    auto* request = qobject_cast<QWebEngineDownloadRequest*>(sender());
    // Signals from a request that is no longer the current one, or that has not finished yet, are
    // ignored.
    if (!request || request != urlDownload_ || !request->isFinished())
        return;
    auto& d = downloadWindow_->ui();
    if (request->state() == QWebEngineDownloadRequest::DownloadCompleted) {
        d.downProgress->setRange(0, 100);
        d.downProgress->setValue(100);
        urlDownload_ = nullptr;
        Q_EMIT downloadFinished(true);
        // If the user pressed Publish while downloading, the post is published now. Otherwise a
        // beep only marks the end.
        if (session_.finished() == DownloadSession::AfterFinish::Publish)
            publishDownloadNow();
        else
            beep(); // the download has ended
        return;
    }
    const bool cancelled = request->state() == QWebEngineDownloadRequest::DownloadCancelled;
    urlDownload_ = nullptr;
    // Any end other than completion drops the partial file and resets the bar.
    dropDownloadFile();
    d.downProgress->setRange(0, 100);
    d.downProgress->setValue(0);
    if (!session_.isDownloading()) {
        Q_EMIT downloadFinished(false);
        return; // cancelled by the user, who knows
    }
    // An unexpected end is logged with its URL, its kind and the engine's reason, then reported to
    // the user.
    platform::Services::log().write(
        QStringLiteral("Error: download of %1 %2: %3")
            .arg(request->url().toString(),
                 cancelled ? QStringLiteral("cancelled") : QStringLiteral("failed"),
                 request->interruptReasonString()));
    session_.failed();
    showDownloadErrorInfoSheet();
    downloadWindow_->hide();
    Q_EMIT downloadFinished(false);
}

PostFields KQWebController::downloadFields() const {
    auto& d = downloadWindow_->ui();
    return {d.downwincat->currentText(), d.downwintop->currentText(), d.downVersion->text(),
            d.downURL->text(),           d.downFile->text(),          d.downEntryField->toPlainText()};
}

void KQWebController::downloadFileToKQ() {
    // Invalid input beeps and changes nothing. Valid input locks the window before publishing or
    // waiting.
    if (refusalReason(downloadFields(), Workflow::Download)) {
        beep();
        return;
    }
    setDownloadInputsEnabled(false);
    // While the download runs, the publish is deferred; downloadStateChanged calls
    // publishDownloadNow when it completes.
    if (session_.requestPublish() == DownloadSession::PublishStep::Wait) {
        beep(); // published as soon as the download has ended
        return;
    }
    publishDownloadNow();
}

void KQWebController::publishDownloadNow() {
    // With no downloaded file there is nothing to attach, so the window closes with the error
    // sheet.
    if (downloadPath_.isEmpty() || !QFileInfo(downloadPath_).isFile()) {
        downloadWindow_->hide();
        showDownloadErrorInfoSheet();
        Q_EMIT downloadPublished(false);
        return;
    }
    const Result r = controller_.knowledgeBase().publishDownload(downloadFields(), downloadPath_);
    // On failure the inputs are unlocked again and the temporary file is kept, so the user can
    // correct and retry.
    if (r.status != Result::Status::Done) {
        controller_.report(r, downloadWindow_.get());
        setDownloadInputsEnabled(true); // the window keeps the input and the file
        Q_EMIT downloadPublished(false);
        return;
    }
    downloadWindow_->hide();
    // The temporary file is deleted only after a successful publish.
    dropDownloadFile();
    controller_.report(r, webWindow_.get());
    Q_EMIT downloadPublished(true);
}

void KQWebController::selectedDownloadCategory() {
    auto& d = downloadWindow_->ui();
    setComboItems(d.downwintop, controller_.knowledgeBase().topicList(d.downwincat->currentText()),
                  QString());
}

void KQWebController::addDownTemplate() {
    auto& d = downloadWindow_->ui();
    if (const Mall* m =
            controller_.knowledgeBase().templateStore().getMallWithName(d.downTemplatePopup->currentText()))
        d.downEntryField->setPlainText(insertTemplate(d.downEntryField->toPlainText(), m->getContents()));
}

void KQWebController::addDownTitle() {
    downloadWindow_->ui().downwintop->setEditText(downloadTitle_);
}

void KQWebController::downloadCancel() {
    // Let go of it first: the engine may report the end while cancelling.
    QPointer<QWebEngineDownloadRequest> download = urlDownload_;
    urlDownload_ = nullptr;
    // downloadFinished(false) is emitted only if a download was actually running.
    const bool running = download != nullptr;
    // The session is told before cancel(), matching the order the engine's end report would need.
    session_.cancelled();
    if (download)
        download->cancel();
    dropDownloadFile();
    downloadWindow_->ui().downProgress->setValue(0);
    downloadWindow_->hide();
    if (running)
        Q_EMIT downloadFinished(false);
}

void KQWebController::cancelDownload() {
    // The offer is made only while Publish is enabled. A publish already waiting for the download
    // keeps its window without asking again.
    if (downloadWindow_->ui().downPublishButton->isEnabled() && filled(downloadFields())) {
        beep();
        // Answer 0 publishes. Any other answer cancels the post together with a running download.
        if (ask(downloadWindow_.get(), tr("Warning!"),
                tr("The post is ready for publishing!\nDo you want to publish the post?"),
                {tr("Publish"), tr("Cancel")}) == 0)
            downloadFileToKQ();
        else
            downloadCancel();
        return;
    }
    // Without a post to publish the window closes; a running download goes on, and its end
    // is announced.
    downloadWindow_->hide();
}

void KQWebController::closeDownloadWin() {
    // Same as closing through the window's own close button.
    cancelDownload();
}

void KQWebController::showDownloadErrorInfoSheet() {
    // A single "Continue" button, shown over the web window because the download window may be
    // hidden.
    ask(webWindow_.get(), tr("Error!"), tr("Download did fail with an error. Please try again."),
        {tr("Continue")}, platform::Alert::Style::Informational);
}

// Routes a close request for the active window. Returns false for windows this side does not own,
// so the caller handles those.
bool KQWebController::handlesClose(QWidget* active) {
    if (active == webWindow_.get() || active == bookmarksSheet_.get())
        controller_.closeWeb();
    else if (active == bookmarkWindow_.get())
        cancelBookmark();
    else if (active == downloadWindow_.get())
        cancelDownload();
    else
        return false;
    return true;
}

void KQWebController::offerUnfinishedInput() {
    // Each visible window with filled input gets its own offer. The bookmark window is asked
    // first, then the download window.
    if (bookmarkWindow_->isVisible() && filled(bookmarkFields()))
        cancelBookmark();
    if (downloadWindow_->isVisible() && filled(downloadFields()))
        cancelDownload();
}

} // namespace lorestash
