// The rules of the knowledge base that need no window: which input is refused, how addresses
// are formed, what the information line and the printed post say, and the names of files.
#pragma once

#include "knowledge/core/lorpost.h"

#include <QString>
#include <optional>

namespace lorestash {

// A text is blank when it is empty or one to three blanks; other white space is not blank.
bool isBlank(const QString& text);

// The four ways a post comes into being, each with its own check of the URL field.
enum class Workflow {
    Publish,  // the entry window: a URL of exactly one blank is refused
    Update,   // the view window in edit mode: a URL of one to three blanks is refused
    Bookmark, // the bookmark window: an empty URL or one blank is refused
    Download, // the download window: a URL of exactly one blank is refused
};

// Why the fields can not be published; nothing when they can. Besides the URL, the topic,
// category and body must not be blank and the category must not be "all" in any letter case.
std::optional<QString> refusalReason(const PostFields& fields, Workflow workflow);

// The address opened for a post's URL: as it stands when it names a scheme ("https:",
// "mailto:", "file:"), otherwise with "http://" in front. A host with a port ("host:8080")
// has no scheme.
QString urlToOpen(const QString& text);

// The web search service and the address of a search for text: the whole query is encoded as
// a URL query component (a blank becomes "%20", a double quote "%22", an ampersand "%26").
inline const QString kWebSearchBase = QStringLiteral("https://www.google.com");
QString webSearchAddress(const QString& text, const QString& base = kWebSearchBase);

// The PDF name proposed when bookmarking a page: the title and ".pdf", with every blank, ":"
// and "/" replaced by "_".
QString bookmarkFileName(const QString& pageTitle);
// The attachment name stored for a bookmark: ".pdf" appended unless it already ends so (in any
// letter case); an empty name stays empty (no PDF is stored).
QString bookmarkAttachmentName(const QString& bookFile);

// The application kind that opens an attachment of this display name, tested by the lower-case
// name's ending: "Preview", "QuickTime Player", "TextEdit", "Microsoft Word", "RealOne Player";
// empty when the attachment is not offered for opening, only for getting.
QString openingApplication(const QString& displayName);
// The question asked before opening or getting such an attachment.
QString openOrGetMessage(const QString& displayName);

// The text printed for a post.
QString printText(const Lorpost& post);

// The information line under the browse table, as "3 of 12 Posts  -  4 Categories  -
// 1 File  -  5 URLs".
QString infoText(qsizetype shown, qsizetype total, qsizetype categories, qsizetype files, qsizetype urls);

// The value stored for loadAndSavePath when the user saves text in the preferences window: a
// folder ending in "/Lorestash/" (the data folder itself) is stored as the folder holding it.
QString preferenceValueFor(const QString& fieldText);

// A path with the home folder written as "~", as the entry window keeps its attachment and
// the preferences window shows a chosen folder.
QString abbreviateHome(const QString& path);
// The preferences window's text for a folder chosen in the folder panel: abbreviated, with "/".
QString chosenFolderText(const QString& folder);

// Which windows and questions are open beside the browse window.
struct OpenWindows {
    bool entry = false;
    bool view = false;
    bool removeQuestion = false;
    bool templateEditor = false;
    bool web = false;
};
// The controls of the browse window and whether each is enabled: each open window disables the
// controls whose commands would interfere with it.
struct BrowseControls {
    bool add = true;      // addPushButton, menu tag 14400
    bool view = true;     // viewPushButton, 14401
    bool remove = true;   // removePushButton, 14402
    bool editor = true;   // editorPushButton, 14403
    bool web = true;      // webPushButton, 14405
    bool search = true;   // SearchField
    bool category = true; // categoryPopupButton
    bool operator==(const BrowseControls&) const = default;
};
BrowseControls browseControls(const OpenWindows& open);

// The body after inserting a template: the body followed directly by the contents.
inline QString insertTemplate(const QString& body, const QString& contents) {
    return body + contents;
}

} // namespace lorestash
