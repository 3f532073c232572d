// What a document program opens when it starts, by the preference "OpenDocumentOnLaunchOption":
// "Open new" an untitled document, "Open last" the most recently used document, "Don't open"
// nothing.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

enum class LaunchOption { OpenNew, OpenLast, DontOpen };

inline const QString launchOptionKey = QStringLiteral("OpenDocumentOnLaunchOption");

// The stored text of an option; a text that is none of the three is "Open new".
LaunchOption launchOptionFromText(const QString& text);
QString launchOptionText(LaunchOption option);

// The preferences window shows the option as a radio group of three rows: 0 "Open new",
// 1 "Open last", 2 "Don't open". A row outside them is logged and taken as "Open new".
int rowForLaunchOption(const QString& text);
QString launchOptionForRow(int row);

struct LaunchPlan {
    bool openUntitled = false;
    QString document; // the document to open; empty for none
};

// What to open at start under option, given the recent documents (newest first): "Open last"
// opens the newest one that still exists, and nothing when none does.
LaunchPlan planLaunch(const QString& option, const QStringList& recentDocuments);

} // namespace platform
