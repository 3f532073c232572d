// Lorestash's main controller. It joins the knowledge base (posts, templates, the browse
// filter, backups; knowledge/core) with the browse window and its toolbar and menus, the entry
// and view windows of the post workflows, the template editor, the preferences window, printing,
// the guide, and the web window's controller, which it creates when the web window is first
// opened. Questions, alerts and file panels go through the platform's services.
#pragma once

#include "knowledge/core/knowledgebase.h"
#include "knowledge/core/rules.h"
#include "knowledge/ui/webside.h"

#include <QObject>
#include <QPointer>
#include <QStringListModel>
#include <memory>

class QComboBox;
class QPrinter;
class QPushButton;

namespace platform {
class PreferencesStore;
}

namespace lorestash {

class BrowseWindow;
class EntryWindow;
class ViewWindow;
class TemplateWindow;
class TemplateSheet;
class PrefsWindow;
class BackupsSheet;
class HelpWindow;
class KQWebController;
class BrowseTableModel;
class PrivateTempFolder;

class LorpostController : public QObject {
    Q_OBJECT
public:
    // When the knowledge base is read: at once, or once the browse window is on screen, so that a
    // large one does not keep the program from showing.
    enum class Loading { Now, AfterFirstFrame };

    // Builds the browse window, which is not yet shown, for the knowledge base named by the
    // preferences (or by dataFolder when given), and loads it as loading says.
    explicit LorpostController(platform::PreferencesStore& prefs, const QString& dataFolder = {},
                               Loading loading = Loading::Now, QObject* parent = nullptr);
    ~LorpostController() override;

    KnowledgeBase& knowledgeBase() { return kb_; }
    platform::PreferencesStore& prefs() { return prefs_; }
    BrowseWindow* browseWindow() const { return browse_.get(); }
    EntryWindow* entryWindow() const { return entry_.get(); }
    ViewWindow* viewWindow() const { return view_.get(); }
    TemplateWindow* templateWindow() const { return templateWindow_.get(); }
    TemplateSheet* templateSheet() const { return templateSheet_.get(); }
    PrefsWindow* prefsWindow() const { return prefsWindow_.get(); }
    BackupsSheet* backupsSheet() const { return backupsSheet_.get(); }
    HelpWindow* helpWindow() const { return help_.get(); }
    // The web window's controller; made on first use, as the web engine is slow to start (its
    // module is loaded then). Null when the module can not be loaded (the user has been told).
    KQWebController* webController();
    // Given by the web module as it loads, or by web code linked into the program.
    static void setWebSideFactory(WebSide::Factory factory);
    bool hasWebController() const { return web_ != nullptr; }
    PrivateTempFolder& tempFolder() { return *temp_; }

    // Shows the browse window and tells the user when the knowledge base can not be read; a
    // knowledge base not yet loaded is loaded once the window has been drawn.
    void start();
    bool isLoaded() const { return loaded_; }

    // --- browse window ---
    void chooseCategory(const QString& category);   // the category popup
    void selectCategoryRow(int row);                // the category table
    void controlTextDidChange(const QString& text); // the search field
    void updateTable();
    // The browse controls as the open windows leave them (buttons, menu commands).
    void updateControls();
    BrowseControls controls() const;
    // The post of the selected browse row; nullptr without a selection.
    Lorpost* selectedPost() const;
    int selectedRow() const;

    // --- post workflows ---
    void addPost();
    void selectedEntryCategory();
    void addFile();
    void addEntryTemplate();
    void saveLorpost();
    void cancelEntry();
    void viewPost();
    void selectedViewCategory();
    void editLorpost();
    void addViewTemplate();
    void goToURL();
    void getFile();
    void cancelView();
    void removePost();
    // The Close command: closes whichever post window is active.
    void closePost();
    // Offers to save unfinished input in every window, then lets the program quit.
    bool applicationShouldTerminate();

    // --- templates ---
    void newTemplate();
    void newTemplateDone();
    void templateEditAdd();
    void templateEditEdit();
    void addOrUpdateTemplate();
    void cancelTemplate();
    void templateEditRemove();

    // --- preferences, reload, backups ---
    void showPrefs();
    void choosePrefs();
    void defaultPrefs();
    void cancelPrefs();
    void savePrefs();
    void updateKQ();
    void restoreFromBackup();
    void restoreSelectedBackup();
    void recoverDamaged();

    // --- printing and the guide ---
    void print();
    // Prints the selected post on printer as the print command does; false without a post.
    bool printSelectedPost(QPrinter& printer);
    void goToHelp();
    // The guide as a PDF file: the one installed with the program, else one made from the
    // guide's text in the cache folder.
    QString guidePath();

    // --- the web window ---
    void showWebView();
    void closeWeb();

    // Shows a change's failure or warning; true when it was done. A refusal beeps.
    bool report(const Result& result, QWidget* parent);
    // The template names, sorted, as the four template popups list them.
    QStringList templateNames() const { return kb_.templateNames(); }

Q_SIGNALS:
    void controlsChanged();

private:
    void connectBrowseWindow();
    void connectEntryWindow();
    void connectViewWindow();
    void connectTemplateWindows();
    void connectPrefsWindow();
    void setTooltips();
    void buildToolbar();
    void refillTemplatePopups();
    void refillCategoryPopup();
    void showLoadErrors();
    void load();
    void setViewEditMode(bool edit);
    void fillViewWindow(const Lorpost& post);
    PostFields entryFields() const;
    PostFields viewFields() const;
    QStringList topicsFor(const QString& category) const { return kb_.topicList(category); }
    void enableRemoveAskedControls(bool asked);

    platform::PreferencesStore& prefs_;
    KnowledgeBase kb_;
    std::unique_ptr<PrivateTempFolder> temp_;
    std::unique_ptr<BrowseWindow> browse_;
    std::unique_ptr<EntryWindow> entry_;
    std::unique_ptr<ViewWindow> view_;
    std::unique_ptr<TemplateWindow> templateWindow_;
    std::unique_ptr<TemplateSheet> templateSheet_;
    std::unique_ptr<PrefsWindow> prefsWindow_;
    std::unique_ptr<BackupsSheet> backupsSheet_;
    std::unique_ptr<HelpWindow> help_;
    std::unique_ptr<WebSide> web_;
    BrowseTableModel* browseModel_ = nullptr;
    QStringListModel categoryRows_;
    QStringListModel templateRows_;
    bool loaded_ = false;
    bool removeAsked_ = false;
    bool updatingCategories_ = false;
    QString attachmentSource_;
    int viewedRow_ = -1;
    QString viewedPostId_;
    PostFields viewedFields_; // the post as the view window opened it
    int editedTemplateRow_ = -1;
};

} // namespace lorestash
