// Every window of Lorestash opened for a look from outside: with a few posts, a template, a
// backup and the web window on its own start page.
#pragma once

#include "knowledge/ui/backupssheet.h"
#include "knowledge/ui/bookmarkssheet.h"
#include "knowledge/ui/bookmarkwindow.h"
#include "knowledge/ui/browsewindow.h"
#include "knowledge/ui/downloadwindow.h"
#include "knowledge/ui/entrywindow.h"
#include "knowledge/ui/helpwindow.h"
#include "knowledge/ui/lorpostcontroller.h"
#include "knowledge/ui/prefswindow.h"
#include "knowledge/ui/templatesheet.h"
#include "knowledge/ui/templatewindow.h"
#include "knowledge/ui/viewwindow.h"
#include "knowledge/ui/webcontroller.h"
#include "knowledge/ui/webwindow.h"
#include "platform/fakes/fakes.h"
#include "platform/preferences.h"

#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

namespace lorestash::test {

// Test fixture: members are built in declaration order, so the fakes come first and are destroyed
// last. The controller is created in the body because it needs the store and the folder.
struct Windows {
    platform::fakes::ScopedFakes fakes;
    std::unique_ptr<platform::PreferencesStore> prefs = platform::PreferencesStore::inMemory();
    // A QTemporaryDir removes itself and its contents when the fixture is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<LorpostController> c;

    Windows() {
        c = std::make_unique<LorpostController>(*prefs, dir.path());
        KnowledgeBase& kb = c->knowledgeBase();
        // Fields in PostFields order: category, topic, version, URL, file, entry. Two categories,
        // with only grep carrying a URL.
        kb.publish({"Tools", "grep", "3.7", "https://www.gnu.org/software/grep/", "", "Find text in files."});
        kb.publish({"Tools", "sed", "4.9", "", "", "Edit streams of text."});
        kb.publish({"Notes", "Groceries", "", "", "", "Milk, bread."});
        // One template, so the template windows and popups have an entry.
        kb.addTemplate("Bug", "Seen:\nExpected:\n");
        // Started after the posts and template exist, so the windows open on this content.
        c->start();
        // Row 0 is selected, so the "view" and "edit" steps act on a post.
        c->browseWindow()->findChild<QTableView*>("browsTableView")->selectRow(0);
    }

    // Each window in a state a user meets it in, by name; open() shows it, close() hides it.
    struct Step {
        QString name;
        std::function<QWidget*()> open;
        std::function<void()> close;
    };
    // Steps run in vector order. "edit" and "template-sheet" open over windows left open by the
    // steps before them.
    std::vector<Step> steps(bool withWeb) {
        std::vector<Step> s = {
            {"browse", [this] { return c->browseWindow(); }, [] {}},
            {"entry",
             [this] {
                 c->addPost();
                 return c->entryWindow();
             },
             [this] { c->cancelEntry(); }},
            {"view",
             [this] {
                 c->viewPost();
                 return c->viewWindow();
             },
             [] {}},
            {"edit",
             [this] {
                 c->editLorpost();
                 return c->viewWindow();
             },
             [this] {
                 // Queues answer index 1 for the alert cancelView may raise, so closing an edit
                 // does not wait on a dialog.
                 fakes.alerts.answers = {1};
                 c->cancelView();
             }},
            {"templates",
             [this] {
                 c->newTemplate();
                 return c->templateWindow();
             },
             [] {}},
            {"template-sheet",
             [this] {
                 c->templateEditAdd();
                 return c->templateSheet();
             },
             [this] {
                 // The sheet is cancelled first, then the template window is finished.
                 c->cancelTemplate();
                 c->newTemplateDone();
             }},
            {"preferences",
             [this] {
                 c->showPrefs();
                 return c->prefsWindow();
             },
             [this] { c->cancelPrefs(); }},
            {"backups",
             [this] {
                 c->restoreFromBackup();
                 return c->backupsSheet();
             },
             [this] { c->backupsSheet()->hide(); }},
            {"guide",
             [this] {
                 c->goToHelp();
                 return c->helpWindow();
             },
             [this] { c->helpWindow()->hide(); }},
        };
        // The web steps are optional because they need the web engine and a network page load.
        if (withWeb) {
            s.push_back({"web",
                         [this] {
                             c->showWebView();
                             (void)QTest::qWaitFor(
                                 [this] {
                                     return !c->webController()->getWebTitle().isEmpty() &&
                                            !c->webController()->isLoading();
                                 },
                                 120000);
                             return c->webController()->webWindow();
                         },
                         [] {}});
            s.push_back({"bookmarks",
                         [this] {
                             c->webController()->showBookmarks();
                             return c->webController()->bookmarksSheet();
                         },
                         [this] { c->webController()->hideBookmarks(); }});
            s.push_back({"bookmark",
                         [this] {
                             // Opens the bookmark window for the page the "web" step loaded.
                             c->webController()->addBookmark();
                             return c->webController()->bookmarkWindow();
                         },
                         [this] { c->webController()->bookmarkWindow()->hide(); }});
            s.push_back({"download",
                         [this] {
                             c->webController()->openDownloadWin();
                             return c->webController()->downloadWindow();
                         },
                         [this] { c->webController()->downloadWindow()->hide(); }});
        }
        return s;
    }
};

} // namespace lorestash::test
