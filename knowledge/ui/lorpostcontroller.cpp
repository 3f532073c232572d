/*
 * Ties the knowledge base to the Lorestash windows: the controller owns the browse, entry, view,
 * template, preferences, backups and help windows, fills their fields from kb_ and turns their
 * buttons, menu commands and close boxes into calls on it. Edits go through kb_ and come back as a
 * Result, which report turns into a beep or an alert. The tableUpdated and templatesChanged
 * signals refill the tables and popups. updateControls follows every change in which windows are
 * open, since the browse buttons depend on it. The web side is made lazily through a factory and
 * is destroyed first.
 */
#include "knowledge/ui/lorpostcontroller.h"

#include "knowledge/ui/accessiblenames.h"
#include "knowledge/ui/backupssheet.h"
#include "knowledge/ui/browsewindow.h"
#include "knowledge/ui/entrywindow.h"
#include "knowledge/ui/guide.h"
#include "knowledge/ui/helpwindow.h"
#include "knowledge/ui/prefswindow.h"
#include "knowledge/ui/templatesheet.h"
#include "knowledge/ui/templatewindow.h"
#include "knowledge/ui/viewwindow.h"
#include "knowledge/ui/windowhelpers.h"

#include "ui_backupssheet.h"
#include "ui_browsewindow.h"
#include "ui_entrywindow.h"
#include "ui_helpwindow.h"
#include "ui_prefswindow.h"
#include "ui_templatesheet.h"
#include "ui_templatewindow.h"
#include "ui_viewwindow.h"

#include "knowledge/core/attachments.h"
#include "knowledge/core/locations.h"

#include "platform/paths.h"
#include "platform/preferences.h"
#include "platform/qt/firstframe.h"
#include "platform/qt/webmodule.h"
#include "platform/services.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>

namespace lorestash {

// The browse table as it is drawn: the "url" and "file" columns show a small picture, and say
// in words what it shows, for screen readers and tooltips.
class BrowseTableModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Only columns 1 and 2 are changed, and both read the row's ImageNameRole. A name equal to
    // urlonImage or fileonImage means the post has that item. For example, a column 1 cell named
    // urlonImage gets the globe and "Has an address"; any other name gets no icon and "No
    // address". Other roles, and all other columns, pass through untouched.
    QVariant data(const QModelIndex& index, int role) const override {
        const int column = index.column();
        if (column != 1 && column != 2)
            return QIdentityProxyModel::data(index, role);
        const QString name = QIdentityProxyModel::data(index, LorpostDataSource::ImageNameRole).toString();
        const bool on = name == LorpostDataSource::urlonImage || name == LorpostDataSource::fileonImage;
        switch (role) {
        case Qt::DecorationRole:
            return on ? icon(column == 1) : QVariant();
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            if (column == 1)
                return on ? tr("Has an address") : tr("No address");
            return on ? tr("Has an attached file") : tr("No attached file");
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    // The function-local statics are made on the first call, once the application that QPixmap
    // needs exists, and every row then shares the same two icons.
    static QIcon icon(bool url) {
        // Drawn once: a globe for an address, a page for an attached file.
        static const QIcon globe = draw(true);
        static const QIcon page = draw(false);
        return url ? globe : page;
    }
    // Draws on a 16 by 16 transparent pixmap with one blue pen. For an address it draws a circle,
    // a narrow ellipse as a meridian and a line as the equator. For a file it draws a page outline
    // with its top right corner cut, and the fold drawn in.
    static QIcon draw(bool url) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 90, 160), 1.2));
        if (url) {
            p.drawEllipse(QRectF(2, 2, 12, 12));
            p.drawEllipse(QRectF(5.5, 2, 5, 12));
            p.drawLine(QPointF(2, 8), QPointF(14, 8));
        } else {
            const QPointF outline[] = {{4, 2}, {10, 2}, {13, 5}, {13, 14}, {4, 14}};
            p.drawPolygon(outline, 5);
            p.drawPolyline(QPolygonF({QPointF(10, 2), QPointF(10, 5), QPointF(13, 5)}));
        }
        return QIcon(pixmap);
    }
};

namespace {

// The source texts are passed through tr() where they are used, so the entry window, the view
// window and edit mode all share one wording.
const QString kCategoryTooltip =
    QStringLiteral("Enter category or choose a previous entered category [mandatory input]");
const QString kTopicTooltip =
    QStringLiteral("Enter topic or choose a previous entered topic (from category) [mandatory input]");
const QString kVersionTooltip = QStringLiteral("Enter versionstring");
const QString kUrlTooltip = QStringLiteral("Enter URL");
const QString kEntryTooltip = QStringLiteral("Enter description/information/keywords [mandatory input]");
const QString kPublishTooltip = QStringLiteral("Publish post to Lorestash");

} // namespace

// Members are built in declaration order. templateSheet_ takes templateWindow_ as its parent, and
// the preferences window and backups sheet take browse_, so those parents must already exist here.
// With Loading::Now the posts are read at once; otherwise start() shows the window first and
// load() reads them after the first frame.
LorpostController::LorpostController(platform::PreferencesStore& prefs, const QString& dataFolder,
                                     Loading loading, QObject* parent)
    : QObject(parent), prefs_(prefs), kb_(prefs), temp_(std::make_unique<PrivateTempFolder>()),
      browse_(std::make_unique<BrowseWindow>()), entry_(std::make_unique<EntryWindow>()),
      view_(std::make_unique<ViewWindow>()), templateWindow_(std::make_unique<TemplateWindow>()),
      templateSheet_(std::make_unique<TemplateSheet>(templateWindow_.get())),
      prefsWindow_(std::make_unique<PrefsWindow>(browse_.get())),
      backupsSheet_(std::make_unique<BackupsSheet>(browse_.get())) {
    initResources();
    // A data folder given at start replaces the saved load and save path, with a slash added when
    // missing: "/tmp/kb" becomes "/tmp/kb/".
    if (!dataFolder.isEmpty())
        kb_.setLoadAndSavePathOverride(dataFolder.endsWith(QLatin1Char('/')) ? dataFolder
                                                                             : dataFolder + QLatin1Char('/'));
    if (loading == Loading::Now) {
        kb_.reload();
        loaded_ = true;
    }

    // The proxy is owned by the controller and sits between the table and kb_'s browse source. It
    // adds only the icons and their texts, so row numbers stay those of the source.
    browseModel_ = new BrowseTableModel(this);
    browseModel_->setSourceModel(&kb_.browseSource());
    auto& b = browse_->ui();
    b.browsTableView->setModel(browseModel_);
    // Column 0 takes the spare width; the two icon columns are only as wide as their content.
    b.browsTableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    b.browsTableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    b.browsTableView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    b.browsTableView->verticalHeader()->hide();
    // The category table shows categoryRows_, a plain string list kept in step by
    // refillCategoryPopup.
    b.categoryTableView->setModel(&categoryRows_);
    b.categoryTableView->horizontalHeader()->setStretchLastSection(true);
    b.categoryTableView->horizontalHeader()->hide();
    b.categoryTableView->verticalHeader()->hide();
    b.browsProgressIndicator->hide();
    // The categories are a narrow list beside the posts, which take what the window gains.
    b.browseSplitter->setStretchFactor(0, 0);
    b.browseSplitter->setStretchFactor(1, 1);
    // The starting widths are 200 pixels for the categories and 700 for the posts.
    b.browseSplitter->setSizes({200, 700});
    auto& t = templateWindow_->ui();
    t.templateTableView->setModel(&templateRows_);
    t.templateTableView->horizontalHeader()->setStretchLastSection(true);
    t.templateTableView->horizontalHeader()->hide();
    t.templateTableView->verticalHeader()->hide();
    entry_->setWindowFlag(Qt::Window);
    view_->setWindowFlag(Qt::Window);
    templateWindow_->setWindowFlag(Qt::Window);

    setTooltips();
    buildToolbar();
    connectBrowseWindow();
    connectEntryWindow();
    connectViewWindow();
    connectTemplateWindows();
    connectPrefsWindow();

    // This is connected before the updateTable call below, so the first fill of the table also
    // fills the info text and the category popup. After each update the progress indicator is
    // hidden. When kb_ asks, the table scrolls to its last match: with 12 matches, that is row 11.
    connect(&kb_, &KnowledgeBase::tableUpdated, this, [this] {
        auto& ui = browse_->ui();
        ui.browsInfoTextField->setText(kb_.infoText());
        ui.browsProgressIndicator->hide();
        refillCategoryPopup();
        if (kb_.scrollsToLastRow())
            ui.browsTableView->scrollTo(browseModel_->index(int(kb_.matchCount() - 1), 0));
    });
    connect(&kb_, &KnowledgeBase::templatesChanged, this, &LorpostController::refillTemplatePopups);
    // The popups are filled once now, because templatesChanged only reports changes made after
    // this point.
    refillTemplatePopups();
    updateTable();
    updateControls();
    // Gives names to the helper buttons Qt adds inside each window the controller owns. The help
    // window gets the same treatment when goToHelp first makes it.
    for (QWidget* w : {static_cast<QWidget*>(browse_.get()), static_cast<QWidget*>(entry_.get()),
                       static_cast<QWidget*>(view_.get()), static_cast<QWidget*>(templateWindow_.get()),
                       static_cast<QWidget*>(templateSheet_.get()), static_cast<QWidget*>(prefsWindow_.get()),
                       static_cast<QWidget*>(backupsSheet_.get())})
        nameHelperButtons(w);
}

LorpostController::~LorpostController() {
    // The web controller's windows sit on the web engine, which must go before the rest.
    web_.reset();
}

void LorpostController::start() {
    // When the posts were loaded in the constructor, the window is shown at once. Load errors are
    // then asked about on the next pass of the event loop, after the window is up.
    if (loaded_) {
        present(browse_.get());
        if (!kb_.postsLoadError().isEmpty() || !kb_.templatesLoadError().isEmpty())
            QTimer::singleShot(0, this, &LorpostController::showLoadErrors);
        return;
    }
    // Reading a large knowledge base takes a moment: the window comes first and says so, and
    // the posts follow once it has been drawn.
    auto& b = browse_->ui();
    b.browsInfoTextField->setText(tr("Loading the knowledge base…"));
    b.browsProgressIndicator->show();
    present(browse_.get());
    platform::whenFirstDrawn(browse_.get(), this, [this] { load(); });
}

// loaded_ makes this run only once, whether it is reached by the first-frame callback or after
// loading in the constructor. The search text is cleared with its signals blocked, so the clearing
// is not sent to kb_.setSearchFieldText as a search of its own before the reload.
void LorpostController::load() {
    if (loaded_)
        return;
    loaded_ = true;
    {
        const QSignalBlocker block(browse_->ui().SearchField);
        browse_->ui().SearchField->clear();
    }
    kb_.reload();
    updateControls();
    // The question is queued to the event loop rather than asked from inside the first-frame
    // callback.
    if (!kb_.postsLoadError().isEmpty() || !kb_.templatesLoadError().isEmpty())
        QTimer::singleShot(0, this, &LorpostController::showLoadErrors);
}

// Joins the two load errors with a newline and trims the result, so one empty error leaves no
// stray line and two empty errors ask nothing. The answer index follows the button order: 0
// recovers the readable posts, 1 opens the backups sheet, and any other answer leaves the file
// alone.
void LorpostController::showLoadErrors() {
    const QString errors =
        QStringList{kb_.postsLoadError(), kb_.templatesLoadError()}.join(QLatin1Char('\n')).trimmed();
    if (errors.isEmpty())
        return;
    const int answer =
        ask(browse_.get(), tr("The knowledge base can not be read"),
            errors + tr("\n\nLorestash will not change the file. You can keep the posts that can be read (a "
                        "copy of the "
                        "damaged file is kept first), restore a backup, or leave it as it is."),
            {tr("Recover Readable Posts"), tr("Restore from Backup…"), tr("Leave It")});
    if (answer == 0)
        recoverDamaged();
    else if (answer == 1)
        restoreFromBackup();
}

// Each field of the entry window and its match in the view window get the same text.
// setViewEditMode later sets the view window's tooltips again, or clears them.
void LorpostController::setTooltips() {
    auto& e = entry_->ui();
    auto& v = view_->ui();
    for (QWidget* w : {static_cast<QWidget*>(e.categoryField), static_cast<QWidget*>(v.vcategoryField)})
        w->setToolTip(tr(qPrintable(kCategoryTooltip)));
    for (QWidget* w : {static_cast<QWidget*>(e.topicField), static_cast<QWidget*>(v.vtopicField)})
        w->setToolTip(tr(qPrintable(kTopicTooltip)));
    e.versionField->setToolTip(tr(qPrintable(kVersionTooltip)));
    v.vversionField->setToolTip(tr(qPrintable(kVersionTooltip)));
    e.urlField->setToolTip(tr(qPrintable(kUrlTooltip)));
    v.vurlField->setToolTip(tr(qPrintable(kUrlTooltip)));
    e.entryField->setToolTip(tr(qPrintable(kEntryTooltip)));
    v.ventryField->setToolTip(tr(qPrintable(kEntryTooltip)));
    e.addPostPublishButton->setToolTip(tr(qPrintable(kPublishTooltip)));
    v.vdateField->setToolTip(tr("Date published to Lorestash"));
    auto& t = templateWindow_->ui();
    t.templateButtonClose->setToolTip(tr("Close Template Editor"));
    t.templateButtonAdd->setToolTip(tr("Add a template"));
    t.templateButtonEdit->setToolTip(tr("Edit selected template"));
    t.templateButtonRemove->setToolTip(tr("Remove selected template"));
}

// Moves the form's buttons onto a fixed toolbar in the order of items, where a null entry stands
// for a separator. A widget with an expanding size policy then pushes the search field to the
// right end, and the field is capped at 260 pixels wide.
void LorpostController::buildToolbar() {
    auto& b = browse_->ui();
    auto* toolbar = new QToolBar(tr("Toolbar"), browse_.get());
    toolbar->setObjectName(QStringLiteral("myToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setVisible(false); // not customisable
    const struct {
        QWidget* view;
        const char* tooltip;
    } items[] = {
        {b.addPushButton, "Add a post to Lorestash"},
        {b.viewPushButton, "View the selected post"},
        {b.removePushButton, "Remove the selected post"},
        {nullptr, nullptr},
        {b.editorPushButton, "Open template editor"},
        {nullptr, nullptr},
        {b.webPushButton, "Open WebWindow"},
        {nullptr, nullptr},
    };
    for (const auto& item : items) {
        if (!item.view) {
            toolbar->addSeparator();
            continue;
        }
        // The tooltip is translated from the literal in items at the moment it is set.
        item.view->setToolTip(tr(item.tooltip));
        toolbar->addWidget(item.view);
    }
    auto* flexible = new QWidget(toolbar);
    flexible->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(flexible);
    b.SearchField->setToolTip(tr("Enter searchtext"));
    b.SearchField->setMaximumWidth(260);
    toolbar->addWidget(b.SearchField);
    b.categoryPopupButton->setToolTip(tr("Select a category to view in the table"));
    browse_->addToolBar(Qt::TopToolBarArea, toolbar);
}

// Buttons and their menu commands lead to the same slots, and updateControls enables or disables
// both together.
void LorpostController::connectBrowseWindow() {
    auto& b = browse_->ui();
    connect(b.addPushButton, &QPushButton::clicked, this, &LorpostController::addPost);
    connect(b.viewPushButton, &QPushButton::clicked, this, &LorpostController::viewPost);
    connect(b.removePushButton, &QPushButton::clicked, this, &LorpostController::removePost);
    connect(b.editorPushButton, &QPushButton::clicked, this, &LorpostController::newTemplate);
    connect(b.webPushButton, &QPushButton::clicked, this, &LorpostController::showWebView);
    connect(b.browsTableView, &QTableView::doubleClicked, this, &LorpostController::viewPost);
    connect(b.SearchField, &QLineEdit::textChanged, this, &LorpostController::controlTextDidChange);
    // activated is used because it reports only a user's choice, not refillCategoryPopup setting
    // the index itself.
    connect(b.categoryPopupButton, &QComboBox::activated, this,
            [this](int index) { chooseCategory(browse_->ui().categoryPopupButton->itemText(index)); });
    // updatingCategories_ is true while refillCategoryPopup moves the current row, so that move is
    // not taken as the user picking a category.
    connect(b.categoryTableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!updatingCategories_ && current.isValid())
                    selectCategoryRow(current.row());
            });
    connect(b.actionNewPost, &QAction::triggered, this, &LorpostController::addPost);
    connect(b.actionViewPost, &QAction::triggered, this, &LorpostController::viewPost);
    connect(b.actionRemovePost, &QAction::triggered, this, &LorpostController::removePost);
    connect(b.actionClose, &QAction::triggered, this, &LorpostController::closePost);
    connect(b.actionPrint, &QAction::triggered, this, &LorpostController::print);
    connect(b.actionReload, &QAction::triggered, this, &LorpostController::updateKQ);
    connect(b.actionRestoreBackup, &QAction::triggered, this, &LorpostController::restoreFromBackup);
    connect(b.actionRecover, &QAction::triggered, this, &LorpostController::recoverDamaged);
    // Quit closes the browse window, which runs its onClose, and so the unfinished-work questions
    // come before the program ends.
    connect(b.actionQuit, &QAction::triggered, browse_.get(), &QWidget::close);
    connect(b.actionPreferences, &QAction::triggered, this, &LorpostController::showPrefs);
    connect(b.actionTemplateEditor, &QAction::triggered, this, &LorpostController::newTemplate);
    connect(b.actionWeb, &QAction::triggered, this, &LorpostController::showWebView);
    // The bookmark commands do nothing until the web side exists; updateControls also keeps them
    // disabled while the web window is hidden.
    connect(b.actionBookmarks, &QAction::triggered, this, [this] {
        if (web_)
            web_->showBookmarks();
    });
    connect(b.actionAddBookmark, &QAction::triggered, this, [this] {
        if (web_)
            web_->addBookmark();
    });
    connect(b.actionGuide, &QAction::triggered, this, &LorpostController::goToHelp);
    connect(b.actionAbout, &QAction::triggered, this, [this] {
        inform(browse_.get(), tr("About Lorestash"),
               tr("Lorestash %1\nA personal knowledge base: posts with a category, topic, version, address, "
                  "an attached file and text, kept in one XML file.")
                   .arg(QCoreApplication::applicationVersion()));
    });
    // Closing the browse window ends the program. Any unfinished post or edit is offered for
    // saving first, and since applicationShouldTerminate returns true, quit follows the questions.
    browse_->onClose = [this] {
        if (applicationShouldTerminate())
            QApplication::quit();
    };
}

void LorpostController::connectEntryWindow() {
    auto& e = entry_->ui();
    // For example, picking "Linux" from the list refills the topics, while typing "Lin" matches no
    // item and leaves the topic as it is.
    connect(e.categoryField, &QComboBox::currentTextChanged, this, [this] {
        // Choosing a category from the list refills the topics; typing does not empty the topic.
        if (entry_->ui().categoryField->findText(entry_->ui().categoryField->currentText()) >= 0)
            selectedEntryCategory();
    });
    connect(e.addFileButton, &QPushButton::clicked, this, &LorpostController::addFile);
    connect(e.addTemplateButton, &QPushButton::clicked, this, &LorpostController::addEntryTemplate);
    connect(e.addPostPublishButton, &QPushButton::clicked, this, &LorpostController::saveLorpost);
    connect(e.cancelEntryButton, &QPushButton::clicked, this, &LorpostController::cancelEntry);
    // The close box goes through cancelEntry, so a post ready to publish is offered for publishing
    // first.
    entry_->onClose = [this] { cancelEntry(); };
}

void LorpostController::connectViewWindow() {
    auto& v = view_->ui();
    connect(v.vcategoryField, &QComboBox::activated, this, &LorpostController::selectedViewCategory);
    connect(v.vEditButton, &QPushButton::clicked, this, &LorpostController::editLorpost);
    connect(v.vaddTemplateButton, &QPushButton::clicked, this, &LorpostController::addViewTemplate);
    connect(v.vGoToButton, &QPushButton::clicked, this, &LorpostController::goToURL);
    connect(v.vGetButton, &QPushButton::clicked, this, &LorpostController::getFile);
    connect(v.closeViewButton, &QPushButton::clicked, this, &LorpostController::cancelView);
    // The close box goes through cancelView, so an edit in progress is offered for updating first.
    view_->onClose = [this] { cancelView(); };
}

void LorpostController::connectTemplateWindows() {
    auto& t = templateWindow_->ui();
    connect(t.templateButtonAdd, &QPushButton::clicked, this, &LorpostController::templateEditAdd);
    connect(t.templateButtonEdit, &QPushButton::clicked, this, &LorpostController::templateEditEdit);
    connect(t.templateButtonRemove, &QPushButton::clicked, this, &LorpostController::templateEditRemove);
    connect(t.templateButtonClose, &QPushButton::clicked, this, &LorpostController::newTemplateDone);
    connect(t.templateTableView, &QTableView::doubleClicked, this, &LorpostController::templateEditEdit);
    // Closing the template editor also hides its sheet, through newTemplateDone.
    templateWindow_->onClose = [this] { newTemplateDone(); };
    auto& s = templateSheet_->ui();
    connect(s.templateAddButton, &QPushButton::clicked, this, &LorpostController::addOrUpdateTemplate);
    connect(s.cancelTemplateButton, &QPushButton::clicked, this, &LorpostController::cancelTemplate);
    // Window-modal: the sheet blocks only its parent, the template editor.
    templateSheet_->setWindowModality(Qt::WindowModal);
    templateSheet_->onClose = [this] { cancelTemplate(); };
}

void LorpostController::connectPrefsWindow() {
    auto& p = prefsWindow_->ui();
    connect(p.choosePrefsButton, &QPushButton::clicked, this, &LorpostController::choosePrefs);
    connect(p.defaultPrefsButton, &QPushButton::clicked, this, &LorpostController::defaultPrefs);
    connect(p.cancelPrefsButton, &QPushButton::clicked, this, &LorpostController::cancelPrefs);
    connect(p.savePrefsButton, &QPushButton::clicked, this, &LorpostController::savePrefs);
    prefsWindow_->onClose = [this] { cancelPrefs(); };
    auto& k = backupsSheet_->ui();
    connect(k.restoreBackupButton, &QPushButton::clicked, this, &LorpostController::restoreSelectedBackup);
    // The backups sheet holds nothing to save, so cancelling or closing it only hides it.
    connect(k.cancelBackupsButton, &QPushButton::clicked, backupsSheet_.get(), &QWidget::hide);
    connect(k.backupsList, &QListWidget::itemDoubleClicked, this, &LorpostController::restoreSelectedBackup);
    backupsSheet_->setWindowModality(Qt::WindowModal);
    backupsSheet_->onClose = [this] { backupsSheet_->hide(); };
}

// --- browse window ---

BrowseControls LorpostController::controls() const {
    // Gathers which windows are open, and whether the remove question is waiting, for
    // browseControls, which decides what the browse window allows.
    OpenWindows open;
    open.entry = entry_->isVisible();
    open.view = view_->isVisible();
    open.removeQuestion = removeAsked_;
    open.templateEditor = templateWindow_->isVisible();
    open.web = web_ && web_->isWebWindowVisible();
    return browseControls(open);
}

// Call this after any window is shown or hidden, or after removeAsked_ changes. The bookmark
// commands follow a rule of their own: the web window must be on screen. controlsChanged lets
// others follow the new state.
void LorpostController::updateControls() {
    const BrowseControls c = controls();
    auto& b = browse_->ui();
    b.addPushButton->setEnabled(c.add);
    b.viewPushButton->setEnabled(c.view);
    b.removePushButton->setEnabled(c.remove);
    b.editorPushButton->setEnabled(c.editor);
    b.webPushButton->setEnabled(c.web);
    b.SearchField->setEnabled(c.search);
    b.categoryPopupButton->setEnabled(c.category);
    // The menu commands follow the buttons.
    b.actionNewPost->setEnabled(c.add);
    b.actionViewPost->setEnabled(c.view);
    b.actionRemovePost->setEnabled(c.remove);
    b.actionTemplateEditor->setEnabled(c.editor);
    b.actionWeb->setEnabled(c.web);
    const bool webVisible = web_ && web_->isWebWindowVisible();
    b.actionBookmarks->setEnabled(webVisible);
    b.actionAddBookmark->setEnabled(webVisible);
    Q_EMIT controlsChanged();
}

// The search text is cleared without signals, so choosing a category does not also send an empty
// search to kb_.
void LorpostController::chooseCategory(const QString& category) {
    {
        const QSignalBlocker block(browse_->ui().SearchField);
        browse_->ui().SearchField->clear();
    }
    kb_.chooseCategory(category);
}

// Maps a table row to its category text; a row outside the current list is ignored.
void LorpostController::selectCategoryRow(int row) {
    const QStringList rows = categoryRows_.stringList();
    if (row < 0 || row >= rows.size())
        return;
    kb_.selectCategoryRow(rows[row]);
}

void LorpostController::controlTextDidChange(const QString& text) {
    kb_.setSearchFieldText(text);
}

void LorpostController::updateTable() {
    kb_.updateTable();
}

// The popup gets KnowledgeBase::kAll ahead of the categories and shows the selected category, or
// index 0 (kAll) when findText returns -1. The string list is replaced only when it differs,
// because replacing it resets the table's selection. The current row is set while
// updatingCategories_ is true, so the row handler does not call back into kb_.
void LorpostController::refillCategoryPopup() {
    updatingCategories_ = true;
    auto& b = browse_->ui();
    const QStringList categories = kb_.categoryList();
    setItems(b.categoryPopupButton, QStringList{KnowledgeBase::kAll} + categories);
    b.categoryPopupButton->setCurrentIndex(
        std::max(0, b.categoryPopupButton->findText(kb_.selectedCategory())));
    const QStringList rows = kb_.categoryRows();
    if (rows != categoryRows_.stringList())
        categoryRows_.setStringList(rows);
    const int selected = int(rows.indexOf(kb_.selectedCategory()));
    if (selected >= 0)
        b.categoryTableView->selectionModel()->setCurrentIndex(categoryRows_.index(selected),
                                                               QItemSelectionModel::ClearAndSelect);
    updatingCategories_ = false;
}

// The same names go to the entry, view and web popups. The template editor's rows are read from
// the store in store order, and templateEditEdit and templateEditRemove depend on that when they
// use a table row as a store index.
void LorpostController::refillTemplatePopups() {
    const QStringList names = kb_.templateNames();
    setItems(entry_->ui().templatePopup, names);
    setItems(view_->ui().vtemplatePopup, names);
    if (web_)
        web_->refillTemplatePopups(names);
    QStringList rows;
    for (const auto& m : kb_.templateStore())
        rows << m->getName();
    templateRows_.setStringList(rows);
}

// With several rows selected, the current row wins if it is one of them; otherwise the first row
// selectedRows lists is used. When nothing is selected the result is -1. For example, with rows 3
// and 7 selected and the current row on 7, the result is 7.
int LorpostController::selectedRow() const {
    const QModelIndex current = browse_->ui().browsTableView->selectionModel()->currentIndex();
    const auto selected = browse_->ui().browsTableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return -1;
    return current.isValid() && browse_->ui().browsTableView->selectionModel()->isRowSelected(current.row())
               ? current.row()
               : selected.first().row();
}

// Rows of the identity proxy are the source's rows, so the table row indexes the browse source
// directly.
Lorpost* LorpostController::selectedPost() const {
    const int row = selectedRow();
    return row < 0 ? nullptr : kb_.browseSource().getLorpostAtIndex(row);
}

// Refused only beeps, Failed shows the reason as a critical alert, and Done shows any warning as
// an attachment alert. The return value says whether the work was done, and Done with a warning
// counts as done.
bool LorpostController::report(const Result& r, QWidget* parent) {
    switch (r.status) {
    case Result::Status::Refused:
        beep();
        return false;
    case Result::Status::Failed:
        inform(parent, tr("Not Saved"), r.reason, platform::Alert::Style::Critical);
        return false;
    case Result::Status::Done:
        break;
    }
    if (!r.warning.isEmpty())
        inform(parent, tr("Attachment"), r.warning, platform::Alert::Style::Warning);
    return true;
}

// --- post workflows ---

PostFields LorpostController::entryFields() const {
    auto& e = entry_->ui();
    return {e.categoryField->currentText(),
            e.topicField->currentText(),
            e.versionField->text(),
            e.urlField->text(),
            e.fileField->text(),
            e.entryField->toPlainText()};
}

PostFields LorpostController::viewFields() const {
    auto& v = view_->ui();
    return {v.vcategoryField->currentText(),
            v.vtopicField->currentText(),
            v.vversionField->text(),
            v.vurlField->text(),
            v.vfileField->text(),
            v.ventryField->toPlainText()};
}

// Preselects the category the browse popup shows, unless it is "all" in any letter case. It
// empties the other fields and any chosen attachment, and sets the template controls from whether
// any template exists.
void LorpostController::addPost() {
    auto& e = entry_->ui();
    const QString category = browse_->ui().categoryPopupButton->currentText();
    setComboItems(e.categoryField, kb_.categoryList(),
                  category.toLower() == QLatin1String("all") ? QString() : category);
    e.addFileButton->setText(tr("Add"));
    e.addFileButton->setToolTip(tr("Add fileattachment"));
    e.fileField->setToolTip(QString());
    // Refills the topics for the category just preselected.
    selectedEntryCategory();
    e.versionField->clear();
    e.urlField->clear();
    e.fileField->clear();
    e.entryField->clear();
    attachmentSource_.clear();
    setTemplateControls(e.templatePopup, e.addTemplateButton, kb_.templateStore().getCollectionSize() > 0);
    present(entry_.get());
    e.categoryField->setFocus();
    updateControls();
}

void LorpostController::selectedEntryCategory() {
    auto& e = entry_->ui();
    setComboItems(e.topicField, topicsFor(e.categoryField->currentText()), QString());
}

// The button's text is the state. "Add" opens a file panel and turns the button into "Remove";
// "Remove" forgets the choice. A cancelled panel changes nothing. The field shows only the file
// name, while attachmentSource_ keeps the path, shortened by abbreviateHome, for publishing.
void LorpostController::addFile() {
    auto& e = entry_->ui();
    if (e.addFileButton->text() == tr("Add")) {
        platform::FilePanel panel;
        panel.title = tr("Attach a File");
        panel.directory = platform::expandTilde(QStringLiteral("~/Documents/"));
        panel.sheet = true;
        panel.parent = entry_.get();
        const auto path = platform::Services::panels().openPath(panel);
        if (!path)
            return;
        e.fileField->setText(QFileInfo(*path).fileName());
        attachmentSource_ = abbreviateHome(*path);
        e.addFileButton->setText(tr("Remove"));
        e.addFileButton->setToolTip(tr("Remove fileattachment"));
        e.fileField->setToolTip(tr("Chosen fileattachment"));
    } else {
        e.addFileButton->setText(tr("Add"));
        e.addFileButton->setToolTip(tr("Add fileattachment"));
        e.fileField->clear();
        e.fileField->setToolTip(QString());
        attachmentSource_.clear();
    }
}

// Nothing happens when no template has the popup's name; otherwise insertTemplate combines the
// template's contents with the text already written.
void LorpostController::addEntryTemplate() {
    auto& e = entry_->ui();
    if (const Mall* m = kb_.templateStore().getMallWithName(e.templatePopup->currentText()))
        e.entryField->setPlainText(insertTemplate(e.entryField->toPlainText(), m->getContents()));
}

void LorpostController::saveLorpost() {
    const PostFields fields = entryFields();
    // When refusalReason finds the fields unfit to publish, the only answer is a beep and the
    // window stays open.
    if (refusalReason(fields, Workflow::Publish)) {
        beep();
        return;
    }
    const Result r = kb_.publish(fields, attachmentSource_);
    // A post that could not be saved stays in the window, so nothing typed is lost.
    if (r.status == Result::Status::Failed) {
        report(r, entry_.get());
        return;
    }
    // Past a failure, the window is hidden before the report, so any warning appears over the
    // browse window. The fields are then emptied, while the category is kept for the next post.
    entry_->hide();
    report(r, browse_.get());
    auto& e = entry_->ui();
    attachmentSource_.clear();
    // setEditText empties the topic's text but keeps its list of topics.
    e.topicField->setEditText(QString());
    e.versionField->clear();
    e.urlField->clear();
    e.fileField->clear();
    e.entryField->clear();
    e.addFileButton->setText(tr("Add"));
    updateControls();
}

// Category, topic and text are the fields that make a post ready. Only a ready post is offered for
// publishing, and then the window is hidden whatever the answer.
void LorpostController::cancelEntry() {
    const PostFields f = entryFields();
    if (!f.topic.isEmpty() && !f.category.isEmpty() && !f.entry.isEmpty()) {
        beep();
        const int answer = ask(entry_.get(), tr("Warning!"),
                               tr("The post is ready for publishing!\nDo you want to publish the post?"),
                               {tr("Publish"), tr("Cancel")});
        if (answer == 0)
            saveLorpost();
    }
    entry_->hide();
    updateControls();
}

// The topic list is the one for the post's category, with the post's topic current. The date is
// read with kDisplayDateFormat and written back with it, and it stays empty when it cannot be
// read. The text is scrolled and its cursor placed at the start, so a long post opens at its top.
void LorpostController::fillViewWindow(const Lorpost& post) {
    auto& v = view_->ui();
    setComboItems(v.vcategoryField, kb_.categoryList(), post.getCategory());
    setComboItems(v.vtopicField, topicsFor(post.getCategory()), post.getTopic());
    v.vversionField->setText(post.getVersion());
    v.vurlField->setText(post.getURL());
    v.vfileField->setText(post.getFile());
    v.ventryField->setPlainText(post.getEntry());
    const auto date = post.getDateWithFormat(kDisplayDateFormat);
    v.vdateField->setText(date ? date->toString(kDisplayDateFormat) : QString());
    v.ventryField->verticalScrollBar()->setValue(0);
    v.ventryField->moveCursor(QTextCursor::Start);
}

// One window has two modes. Edit enables the fields, turns Edit into Update and Get into Add or
// Remove. View makes the fields read-only, clears their tooltips, and enables Go To and Get only
// when an address or a file is present. The button texts set here are the state that viewPost,
// editLorpost, getFile and cancelView test.
void LorpostController::setViewEditMode(bool edit) {
    auto& v = view_->ui();
    view_->setWindowTitle(edit ? tr("Edit Post") : tr("View Post"));
    v.vcategoryField->setEnabled(edit);
    v.vtopicField->setEnabled(edit);
    v.vversionField->setReadOnly(!edit);
    v.vversionField->setEnabled(edit);
    v.vurlField->setReadOnly(!edit);
    v.ventryField->setReadOnly(!edit);
    v.vtemplatePopup->setEnabled(edit);
    v.vaddTemplateButton->setEnabled(edit);
    const QString url = v.vurlField->text();
    if (edit) {
        v.vGoToButton->setEnabled(false);
        v.vGoToButton->setToolTip(QString());
        v.vcategoryField->setToolTip(tr(qPrintable(kCategoryTooltip)));
        v.vtopicField->setToolTip(tr(qPrintable(kTopicTooltip)));
        v.vversionField->setToolTip(tr(qPrintable(kVersionTooltip)));
        v.vurlField->setToolTip(tr(qPrintable(kUrlTooltip)));
        v.ventryField->setToolTip(tr(qPrintable(kEntryTooltip)));
        v.vEditButton->setText(tr("Update"));
        v.vEditButton->setToolTip(tr("Publish post to Lorestash"));
        if (!v.vfileField->text().isEmpty()) {
            v.vGetButton->setText(tr("Remove"));
            v.vGetButton->setToolTip(tr("Remove fileattachment"));
            v.vfileField->setToolTip(tr("Chosen fileattachment"));
        } else {
            v.vGetButton->setText(tr("Add"));
            v.vGetButton->setToolTip(tr("Add fileattachment"));
        }
        v.vGetButton->setEnabled(true);
        setTemplateControls(v.vtemplatePopup, v.vaddTemplateButton,
                            kb_.templateStore().getCollectionSize() > 0);
    } else {
        for (QWidget* w : {static_cast<QWidget*>(v.vcategoryField), static_cast<QWidget*>(v.vtopicField),
                           static_cast<QWidget*>(v.vversionField), static_cast<QWidget*>(v.vurlField),
                           static_cast<QWidget*>(v.ventryField), static_cast<QWidget*>(v.vfileField)})
            w->setToolTip(QString());
        v.vGoToButton->setEnabled(!url.isEmpty());
        v.vGoToButton->setToolTip(url.isEmpty() ? QString() : tr("Open URL"));
        v.vGetButton->setText(tr("Get"));
        const bool file = !v.vfileField->text().isEmpty();
        v.vGetButton->setEnabled(file);
        v.vGetButton->setToolTip(file ? tr("Open/Get fileattachment") : QString());
        v.vEditButton->setText(tr("Edit"));
        v.vEditButton->setToolTip(tr("Edit post"));
        v.vtemplatePopup->setToolTip(QString());
        v.vaddTemplateButton->setToolTip(QString());
    }
}

void LorpostController::viewPost() {
    if (kb_.postCollection().getCollectionSize() == 0)
        return;
    const Lorpost* post = selectedPost();
    // Nothing opens while an edit is under way, which the Update text shows, so unsaved changes
    // are not overwritten.
    if (!post || view_->ui().vEditButton->text() == tr("Update"))
        return;
    // The row, identifier and fields are kept so editLorpost can find the same post later, even if
    // the table has changed since.
    viewedRow_ = selectedRow();
    viewedPostId_ = post->identifier();
    viewedFields_ = post->fields();
    fillViewWindow(*post);
    setViewEditMode(false);
    present(view_.get());
    view_->ui().vcategoryField->setFocus();
    updateControls();
}

// Picking another category refills its topics and empties the topic.
void LorpostController::selectedViewCategory() {
    auto& v = view_->ui();
    setComboItems(v.vtopicField, topicsFor(v.vcategoryField->currentText()), QString());
}

void LorpostController::editLorpost() {
    auto& v = view_->ui();
    // The first press only switches to edit mode; the second press saves.
    if (v.vEditButton->text() == tr("Edit")) {
        setViewEditMode(true);
        return;
    }
    const PostFields fields = viewFields();
    if (refusalReason(fields, Workflow::Update)) {
        beep();
        return;
    }
    // The post as the window opened it, wherever it is now in the knowledge base.
    const Lorpost* shown = nullptr;
    // A post counts as the one shown only when both its identifier and its fields are still those
    // kept by viewPost. If the identifier matches but the fields differ, nothing is saved.
    for (const auto& p : kb_.postCollection())
        if (p->identifier() == viewedPostId_ && p->fields() == viewedFields_) {
            shown = p.get();
            break;
        }
    if (!shown) {
        inform(view_.get(), tr("Not Saved"),
               tr("The post was changed or removed by another program; nothing was changed."),
               platform::Alert::Style::Critical);
        return;
    }
    const Result r = kb_.update(shown, fields);
    if (r.status != Result::Status::Done) {
        report(r, view_.get());
        return;
    }
    // After a done update the window closes, goes back to view mode and forgets the post's
    // identifier.
    view_->hide();
    setViewEditMode(false);
    viewedPostId_.clear();
    updateControls();
}

void LorpostController::addViewTemplate() {
    auto& v = view_->ui();
    if (const Mall* m = kb_.templateStore().getMallWithName(v.vtemplatePopup->currentText()))
        v.ventryField->setPlainText(insertTemplate(v.ventryField->toPlainText(), m->getContents()));
}

void LorpostController::goToURL() {
    const QString url = view_->ui().vurlField->text();
    // An empty field does nothing; otherwise the text is passed through urlToOpen before the
    // workspace opens it.
    if (!url.isEmpty())
        platform::Services::workspace().openUrl(QUrl(urlToOpen(url)));
}

// Acts on the button's text. "Remove" and "Add" change the viewed post's attachment at once, not
// at Update. "Get" opens a copy or saves one.
void LorpostController::getFile() {
    auto& v = view_->ui();
    const QString name = v.vfileField->text();
    const QString button = v.vGetButton->text();
    if (button == tr("Remove")) {
        beep();
        if (ask(view_.get(), tr("Warning!"), tr("Are you sure you want to remove the file?"),
                {tr("Remove"), tr("Cancel")}) != 0)
            return;
        report(kb_.removeAttachment(viewedPostId_), view_.get());
        v.vfileField->clear();
        v.vfileField->setToolTip(QString());
        v.vGetButton->setText(tr("Add"));
        v.vGetButton->setToolTip(tr("Add fileattachment"));
        return;
    }
    if (button == tr("Add")) {
        platform::FilePanel panel;
        panel.title = tr("Attach a File");
        panel.directory = platform::expandTilde(QStringLiteral("~/Documents/"));
        panel.sheet = true;
        panel.parent = view_.get();
        const auto path = platform::Services::panels().openPath(panel);
        if (!path)
            return;
        // The field and the button change only when kb_ accepted the file.
        if (!report(kb_.addAttachment(viewedPostId_, *path), view_.get()))
            return;
        v.vfileField->setText(QFileInfo(*path).fileName());
        v.vGetButton->setText(tr("Remove"));
        v.vGetButton->setToolTip(tr("Remove fileattachment"));
        return;
    }
    // "Get": open kinds offer the choice, others go straight to the save sheet.
    const QString attachment = kb_.locations().attachmentPath(viewedPostId_);
    if (!openingApplication(name).isEmpty()) {
        platform::Alert alert;
        alert.title = tr("Open or Get?");
        alert.message = openOrGetMessage(name);
        alert.buttons = {tr("Open"), tr("Cancel"), tr("Get")};
        alert.sheet = true;
        alert.parent = view_.get();
        const int answer = platform::Services::alerts().runAlert(alert);
        // The answer follows the button order: 0 Open, 1 Cancel, and 2 Get, which falls through to
        // the save panel.
        if (answer == 1)
            return;
        if (answer == 0) {
            QString why;
            // A fresh copy is made in the private temp folder and opened, so the application never
            // gets the stored file itself; why explains a failed copy.
            const auto copy = temp_->freshCopyForOpening(attachment, name, &why);
            if (!copy)
                inform(view_.get(), tr("Not Opened"), why, platform::Alert::Style::Warning);
            else if (!platform::Services::workspace().openFile(*copy))
                inform(view_.get(), tr("Not Opened"), tr("No application opens \"%1\".").arg(name),
                       platform::Alert::Style::Warning);
            return;
        }
    }
    platform::FilePanel panel;
    panel.title = tr("Get the Attached File");
    panel.directory = platform::expandTilde(QStringLiteral("~/Desktop/"));
    panel.suggestedName = name;
    panel.sheet = true;
    panel.parent = view_.get();
    if (const auto target = platform::Services::panels().savePath(panel))
        report(kb_.getAttachment(viewedPostId_, *target), view_.get());
}

// In edit mode the user is first offered the update. If the update did not go through, the window
// still closes, and the changes are not saved.
void LorpostController::cancelView() {
    if (view_->ui().vEditButton->text() == tr("Update")) {
        beep();
        const int answer =
            ask(view_.get(), tr("Warning!"), tr("You choose to edit!\nDo you want to update the post?"),
                {tr("Update"), tr("Cancel")});
        if (answer == 0) {
            editLorpost();
            if (view_->isHidden())
                return; // updated, and closed by the update
        }
    }
    view_->hide();
    setViewEditMode(false);
    updateControls();
}

void LorpostController::removePost() {
    const Lorpost* post = selectedPost();
    if (kb_.postCollection().getCollectionSize() == 0 || !post) {
        beep();
        return;
    }
    // removeAsked_ tells browseControls the question is waiting, so the buttons are set while it
    // waits and set back afterwards, whatever the answer.
    removeAsked_ = true;
    updateControls();
    beep();
    const int answer =
        ask(browse_.get(), tr("Warning!"), tr("Are you sure you want to remove the selected post?"),
            {tr("Remove"), tr("Cancel")});
    if (answer == 0) {
        // The question may have waited a while: the post is looked up again.
        if (const Lorpost* still = selectedPost())
            report(kb_.remove(still), browse_.get());
    }
    removeAsked_ = false;
    updateControls();
}

// The Close command closes the active view, entry or web window through the same paths as their
// close boxes; in any other window it does nothing.
void LorpostController::closePost() {
    QWidget* active = QApplication::activeWindow();
    if (active == view_.get())
        cancelView();
    else if (active == entry_.get())
        cancelEntry();
    else if (web_ && web_->handlesClose(active))
        return;
}

// Offers each unfinished piece of work in turn: a ready post, then a post being edited, then the
// web side's input. The function returns true in every case, so the questions only give a chance
// to save.
bool LorpostController::applicationShouldTerminate() {
    const PostFields e = entryFields();
    if (entry_->isVisible() && !e.topic.isEmpty() && !e.category.isEmpty() && !e.entry.isEmpty())
        cancelEntry();
    if (view_->isVisible() && view_->windowTitle() == tr("Edit Post"))
        cancelView();
    if (web_)
        web_->offerUnfinishedInput();
    return true;
}

// --- templates ---

void LorpostController::newTemplate() {
    present(templateWindow_.get());
    updateControls();
}

void LorpostController::newTemplateDone() {
    // The sheet is hidden with its window, so it cannot stay open on a hidden editor.
    templateSheet_->hide();
    templateWindow_->hide();
    updateControls();
}

void LorpostController::templateEditAdd() {
    auto& s = templateSheet_->ui();
    s.templateAddButton->setText(tr("Add"));
    s.templateName->setReadOnly(false);
    s.templateName->clear();
    s.templateContents->clear();
    // A row of -1 marks a new template, and the "Add" text is what addOrUpdateTemplate tests.
    editedTemplateRow_ = -1;
    templateSheet_->setWindowTitle(tr("New Template"));
    present(templateSheet_.get());
    s.templateName->setFocus();
}

void LorpostController::templateEditEdit() {
    const QModelIndexList rows = templateWindow_->ui().templateTableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // The selected row is used as a store index, which holds because refillTemplatePopups fills
    // the table in store order.
    editedTemplateRow_ = rows.first().row();
    const Mall* m = kb_.templateStore().begin()[editedTemplateRow_].get();
    auto& s = templateSheet_->ui();
    s.templateAddButton->setText(tr("Update"));
    // The name is read-only while editing, so an update keeps the template's name.
    s.templateName->setReadOnly(true);
    s.templateName->setText(m->getName());
    s.templateContents->setPlainText(m->getContents());
    templateSheet_->setWindowTitle(tr("Edit Template"));
    present(templateSheet_.get());
    s.templateContents->setFocus();
}

void LorpostController::addOrUpdateTemplate() {
    auto& s = templateSheet_->ui();
    const QString name = s.templateName->text();
    const QString contents = s.templateContents->toPlainText();
    const Result r = s.templateAddButton->text() == tr("Add")
                         ? kb_.addTemplate(name, contents)
                         : kb_.updateTemplate(editedTemplateRow_, name, contents);
    // A refused add or update keeps the sheet open with its text; any other result closes the
    // sheet and is reported over the editor.
    if (r.status == Result::Status::Refused) {
        beep(); // the sheet stays open
        return;
    }
    templateSheet_->hide();
    report(r, templateWindow_.get());
}

void LorpostController::cancelTemplate() {
    templateSheet_->hide();
}

void LorpostController::templateEditRemove() {
    const QModelIndexList rows = templateWindow_->ui().templateTableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    beep();
    if (ask(templateWindow_.get(), tr("Warning!"),
            tr("Are you sure you want to remove the selected template?"), {tr("Remove"), tr("Cancel")}) != 0)
        return;
    // The table row is passed as the store index, as in templateEditEdit.
    report(kb_.removeTemplate(rows.first().row()), templateWindow_.get());
}

// --- preferences, reload, backups ---

void LorpostController::showPrefs() {
    // The fields show the saved values each time the window opens, so anything typed and then
    // cancelled earlier is gone.
    auto& p = prefsWindow_->ui();
    p.prefsField->setText(kb_.loadAndSavePath());
    p.startPageField->setText(prefs_.stringValue(kStartPageKey));
    p.searchServiceField->setText(prefs_.stringValue(kSearchServiceKey));
    present(prefsWindow_.get());
}

void LorpostController::choosePrefs() {
    platform::FilePanel panel;
    panel.title = tr("Choose the Folder of the Data Folder");
    panel.directory = platform::expandTilde(QStringLiteral("~/Documents/"));
    panel.sheet = true;
    panel.parent = prefsWindow_.get();
    // A cancelled panel leaves the field as it was; a chosen folder is shown through
    // chosenFolderText.
    if (const auto folder = platform::Services::panels().folderPath(panel))
        prefsWindow_->ui().prefsField->setText(chosenFolderText(*folder));
}

void LorpostController::defaultPrefs() {
    // Only the field changes; nothing is stored until Save.
    prefsWindow_->ui().prefsField->setText(kDefaultLoadAndSavePath);
}

void LorpostController::cancelPrefs() {
    prefsWindow_->hide();
}

void LorpostController::savePrefs() {
    auto& p = prefsWindow_->ui();
    // The start page and the search service are stored before the folder is checked, so a refused
    // folder keeps the window open with those two already saved. An empty search service falls
    // back to kWebSearchBase.
    prefs_.setValue(kStartPageKey, p.startPageField->text().trimmed());
    const QString search = p.searchServiceField->text().trimmed();
    prefs_.setValue(kSearchServiceKey, search.isEmpty() ? kWebSearchBase : search);
    const Result r = kb_.savePreferences(p.prefsField->text());
    if (r.status == Result::Status::Refused) {
        beep();
        return;
    }
    report(r, prefsWindow_.get());
    prefsWindow_->hide();
    // After the save, the web side takes the new settings, and any load error from the new folder
    // is asked about.
    if (web_)
        web_->applySettings();
    showLoadErrors();
}

// Rereads the knowledge base. The search is cleared without signals, and the chosen attachment and
// the viewed post's identifier are forgotten, since they may not match the reread posts. The
// tableUpdated handler hides the progress indicator again.
void LorpostController::updateKQ() {
    browse_->ui().browsProgressIndicator->show();
    {
        const QSignalBlocker block(browse_->ui().SearchField);
        browse_->ui().SearchField->clear();
    }
    attachmentSource_.clear();
    viewedPostId_.clear();
    kb_.reload();
    prefsWindow_->hide();
    showLoadErrors();
}

void LorpostController::restoreFromBackup() {
    auto& k = backupsSheet_->ui();
    k.backupsList->clear();
    for (const QString& path : kb_.backups()) {
        const QFileInfo info(path);
        // Each item shows the backup's date and its size rounded up to whole KB, and keeps its
        // path in UserRole. A 1025-byte file shows 2 KB, an empty one 0 KB.
        auto* item =
            new QListWidgetItem(tr("%1  (%2 KB)")
                                    .arg(QLocale().toString(info.lastModified(), QLocale::LongFormat))
                                    .arg((info.size() + 1023) / 1024),
                                k.backupsList);
        item->setData(Qt::UserRole, path);
    }
    if (k.backupsList->count() == 0) {
        inform(browse_.get(), tr("No Backups"),
               tr("No knowledge base has been kept yet: each save keeps the one it replaces, the last %1 of "
                  "them.")
                   .arg(KnowledgeBase::kBackupsKept));
        return;
    }
    // The first backup is selected, so Restore works without a click.
    k.backupsList->setCurrentRow(0);
    present(backupsSheet_.get());
}

void LorpostController::restoreSelectedBackup() {
    const QListWidgetItem* item = backupsSheet_->ui().backupsList->currentItem();
    if (!item) {
        beep();
        return;
    }
    const QString path = item->data(Qt::UserRole).toString();
    // The question quotes the item's date and size, so the user sees which backup will take the
    // current one's place.
    if (ask(backupsSheet_.get(), tr("Restore from Backup"),
            tr("Put the knowledge base of %1 in place of the current one?\nThe current one is kept among the "
               "backups.")
                .arg(item->text()),
            {tr("Restore"), tr("Cancel")}) != 0)
        return;
    backupsSheet_->hide();
    {
        const QSignalBlocker block(browse_->ui().SearchField);
        browse_->ui().SearchField->clear();
    }
    report(kb_.restoreBackup(path), browse_.get());
}

void LorpostController::recoverDamaged() {
    // With both load errors empty there is nothing to recover. Otherwise a successful recovery's
    // reason text is shown as its summary.
    if (kb_.postsLoadError().isEmpty() && kb_.templatesLoadError().isEmpty()) {
        inform(browse_.get(), tr("Nothing to Recover"),
               tr("The knowledge base and the templates can be read."));
        return;
    }
    const Result r = kb_.recoverDamaged();
    if (report(r, browse_.get()))
        inform(browse_.get(), tr("Recovered"), r.reason);
}

// --- printing and the guide ---

bool LorpostController::printSelectedPost(QPrinter& printer) {
    const Lorpost* post = selectedPost();
    if (!post)
        return false;
    // The margins are 72 points, one inch on each side. The post is printed as plain text from
    // printText, and the result is false when nothing is selected.
    printer.setPageMargins(QMarginsF(72, 72, 72, 72), QPageLayout::Point);
    QTextDocument printView;
    printView.setPlainText(printText(*post));
    printView.print(&printer);
    return true;
}

void LorpostController::print() {
    if (kb_.postCollection().getCollectionSize() == 0 || !selectedPost()) {
        beep();
        return;
    }
    // The shared pointer keeps the printer alive for as long as the accepted handler that holds
    // it. The dialog deletes itself on close and is opened window-modal, so the event loop keeps
    // running. The post printed is the one selected when the user accepts.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer.get(), browse_.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, printer] { printSelectedPost(*printer); });
    dialog->open();
}

// Looks next to the executable, first under share and then beside it. For example, "/usr/bin"
// gives "/usr/bin/../share/lorestash/QuickGuide.pdf", returned as
// "/usr/share/lorestash/QuickGuide.pdf". Otherwise the guide is taken from the cache folder,
// written there when it is missing and reused as it is when present; the result is empty when it
// cannot be made.
QString LorpostController::guidePath() {
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + QStringLiteral("/../share/lorestash/QuickGuide.pdf"),
                                     dir + QStringLiteral("/QuickGuide.pdf")})
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    const QString cache = platform::cacheFolder(QStringLiteral("Lorestash"));
    platform::makePrivateFolder(cache);
    const QString made = cache + QStringLiteral("/QuickGuide.pdf");
    if (!QFileInfo(made).isFile() && !writeQuickGuide(made))
        return {};
    return made;
}

void LorpostController::goToHelp() {
    const QString path = guidePath();
    if (path.isEmpty()) {
        inform(browse_.get(), tr("No Guide"), tr("The guide could not be found or made."),
               platform::Alert::Style::Warning);
        return;
    }
    // The help window is made on first use, with its buttons connected and its helper buttons
    // named once.
    if (!help_) {
        help_ = std::make_unique<HelpWindow>();
        connect(help_->ui().closeHelpButton, &QPushButton::clicked, help_.get(), &QWidget::hide);
        connect(help_->ui().openGuideButton, &QPushButton::clicked, this,
                [this] { platform::Services::workspace().openFile(guidePath()); });
        nameHelperButtons(help_.get());
    }
    // Each page drawn once at the window's width, with its text for screen readers.
    auto* document = new QPdfDocument(help_.get());
    document->setObjectName(QStringLiteral("guideDocument"));
    document->load(path);
    QWidget* pages = help_->ui().guidePages;
    for (QPdfDocument* old : help_->findChildren<QPdfDocument*>())
        if (old != document)
            old->deleteLater();
    qDeleteAll(pages->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly));
    // Pages are as wide as the viewport less 24 pixels, but at least 600, and keep the page's
    // shape. A 595 by 842 point page drawn 600 wide is 849 high. A width of at least 1 keeps a
    // zero-width page from dividing by zero.
    const int width = std::max(help_->ui().guideView->viewport()->width() - 24, 600);
    for (int i = 0; i < document->pageCount(); ++i) {
        const QSizeF points = document->pagePointSize(i);
        const QSize size(width, int(width * points.height() / std::max(points.width(), 1.0)));
        auto* page = new QLabel(pages);
        // Pages are drawn without a background of their own: on paper white.
        QPixmap paper(size);
        paper.fill(Qt::white);
        QPainter(&paper).drawImage(0, 0, document->render(i, size));
        page->setPixmap(paper);
        page->setAccessibleName(tr("Page %1").arg(i + 1));
        // The page's text becomes its accessible description, so a screen reader can read a page
        // that is only a picture.
        page->setAccessibleDescription(document->getAllText(i).text());
        pages->layout()->addWidget(page);
    }
    present(help_.get());
}

// --- the web window ---

namespace {
// Empty until setWebSideFactory is called. webController checks it again after loading the web
// module, and so expects the loading to set it.
WebSide::Factory webSideFactory = nullptr;
}

void LorpostController::setWebSideFactory(WebSide::Factory factory) {
    webSideFactory = factory;
}

// Makes the web side on first use. When no factory is set it loads the lorestash_web module. If
// there is still no factory, it reports the module's loading error, or that the module has no web
// window, and returns null. Later calls reuse web_.
KQWebController* LorpostController::webController() {
    if (!web_) {
        QString error;
        if (!webSideFactory && platform::loadWebModule(QStringLiteral("lorestash_web"), &error) &&
            !webSideFactory)
            error = tr("The web module has no web window.");
        if (!webSideFactory) {
            inform(browse_.get(), tr("The web window could not be opened."), error,
                   platform::Alert::Style::Critical);
            return nullptr;
        }
        web_ = webSideFactory(*this);
    }
    return web_->controller();
}

void LorpostController::showWebView() {
    if (webController())
        web_->showWindow();
    // The controls are updated even when the web window could not be opened.
    updateControls();
}

void LorpostController::closeWeb() {
    if (web_)
        web_->hideWindow();
    // Hiding the web window changes which browse commands are allowed, so the controls follow.
    updateControls();
}

} // namespace lorestash
