// The Open Recent menu of a document program: one item per recent document (its file name, the
// full path as tool tip), then "Clear Menu".
#pragma once

#include <QString>
#include <functional>

class QMenu;

namespace platform {

class RecentDocuments;

// Refills menu from recent; choosing an item calls open with its path. Fill it when the menu is
// about to show, so every window's menu is current.
void fillRecentMenu(QMenu* menu, const RecentDocuments& recent,
                    const std::function<void(const QString&)>& open);

} // namespace platform
