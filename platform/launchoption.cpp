/*
 * Translates the launch preference between its stored text, the LaunchOption value and the row of
 * the preferences radio group, and turns it into a LaunchPlan at start. Rows and enum values share
 * one numbering, so the row functions only cast.
 */
#include "platform/launchoption.h"

#include "platform/services.h"

#include <QFileInfo>

namespace platform {

LaunchOption launchOptionFromText(const QString& text) {
    if (text == QLatin1String("Open last"))
        return LaunchOption::OpenLast;
    if (text == QLatin1String("Don't open"))
        return LaunchOption::DontOpen;
    return LaunchOption::OpenNew;
}

QString launchOptionText(LaunchOption option) {
    switch (option) {
    case LaunchOption::OpenLast:
        return QStringLiteral("Open last");
    case LaunchOption::DontOpen:
        return QStringLiteral("Don't open");
    case LaunchOption::OpenNew:
        break;
    }
    return QStringLiteral("Open new");
}

// The cast works because the enum lists OpenNew, OpenLast and DontOpen in row order; unknown text
// lands on row 0.
int rowForLaunchOption(const QString& text) {
    return static_cast<int>(launchOptionFromText(text));
}

QString launchOptionForRow(int row) {
    if (row < 0 || row > 2) {
        Services::log().write(QStringLiteral("Error in preferences when selecting document to open."));
        row = 0;
    }
    return launchOptionText(static_cast<LaunchOption>(row));
}

LaunchPlan planLaunch(const QString& option, const QStringList& recentDocuments) {
    LaunchPlan plan;
    switch (launchOptionFromText(option)) {
    case LaunchOption::OpenNew:
        plan.openUntitled = true;
        break;
    case LaunchOption::OpenLast:
        // Newest first, so the first entry that is still a regular file wins; folders and deleted
        // paths are passed over, and an empty list leaves document empty.
        for (const QString& path : recentDocuments)
            if (QFileInfo(path).isFile()) {
                plan.document = path;
                break;
            }
        break;
    case LaunchOption::DontOpen:
        break;
    }
    return plan;
}

} // namespace platform
