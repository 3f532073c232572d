/*
 * Rebuilds a recent-documents menu: one item per path, labelled with the file name and showing the
 * full path as its tooltip, then a separator and Clear Menu, which is disabled when there are no
 * paths.
 */
#include "platform/qt/recentmenu.h"

#include "platform/recentdocuments.h"

#include <QFileInfo>
#include <QMenu>

namespace platform {

void fillRecentMenu(QMenu* menu, const RecentDocuments& recent,
                    const std::function<void(const QString&)>& open) {
    // Clearing first keeps repeated fills from stacking items.
    menu->clear();
    const QStringList paths = recent.paths();
    for (const QString& path : paths)
        menu->addAction(QFileInfo(path).fileName(), menu, [open, path] { open(path); })->setToolTip(path);
    if (!paths.isEmpty())
        menu->addSeparator();
    menu->addAction(QMenu::tr("Clear Menu"), menu, [list = recent]() mutable { list.clear(); })
        ->setEnabled(!paths.isEmpty());
}

} // namespace platform
