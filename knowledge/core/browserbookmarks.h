// The bookmarks sheet of the web window: the posts of the knowledge base, or the bookmarks of
// the user's own web browsers (Firefox, Chromium, Google Chrome), filtered by the text typed
// in the sheet's search field.
#pragma once

#include "knowledge/core/tabledatasource.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lorestash {

class LorpostCollection;

struct WebBookmark {
    QString title;
    QString url;
    bool operator==(const WebBookmark&) const = default;
};

// A browser whose bookmarks the sheet can list.
struct BrowserSource {
    QString name; // shown in the sheet's popup: "Firefox", "Chromium", "Google Chrome"
    QString file; // places.sqlite or Bookmarks
};

// The browsers of the user whose bookmarks file exists, in this order: Firefox (the default
// profile of profiles.ini), Chromium, Google Chrome (their "Default" profile). home is the
// user's home folder; configHome is $XDG_CONFIG_HOME or ~/.config.
std::vector<BrowserSource> findBrowserSources(const QString& home, const QString& configHome);

// At most this many bookmarks are read from one browser, so a huge or hostile file costs
// bounded time and memory.
inline constexpr int kMaxBrowserBookmarks = 100000;

// The bookmarks of a Firefox profile, in the order of the bookmarks menu. Firefox keeps its
// database locked while it runs, so a copy of it is read. nullopt with the reason in *error
// when the file can not be read.
std::optional<std::vector<WebBookmark>> readFirefoxBookmarks(const QString& placesFile,
                                                             QString* error = nullptr);
// The bookmarks of a Chromium or Chrome "Bookmarks" file (JSON), bar first, then the other
// folders, each folder in its order.
std::optional<std::vector<WebBookmark>> readChromiumBookmarks(const QString& bookmarksFile,
                                                              QString* error = nullptr);
std::optional<std::vector<WebBookmark>> parseChromiumBookmarks(const QByteArray& json,
                                                               QString* error = nullptr);
std::optional<std::vector<WebBookmark>> readBrowserBookmarks(const BrowserSource& source,
                                                             QString* error = nullptr);

// The bookmarks sheet's table: columns "Bookmark" (the title) and "Address".
class KQBookDataSource : public TableDataSource {
    Q_OBJECT
public:
    using TableDataSource::TableDataSource;

    // The posts of the knowledge base in collection order, posts without URL included.
    void setPosts(const LorpostCollection& posts);
    void setBookmarks(std::vector<WebBookmark> bookmarks);
    // Shows only the entries whose title or address holds the text, in any letter case.
    void setSearchString(const QString& text);
    const QString& searchString() const { return search_; }

    qsizetype getCollectionSize() const override { return qsizetype(shown_.size()); }
    const WebBookmark& entry(qsizetype row) const { return all_[shown_[size_t(row)]]; }
    QVariant objectValue(const QString& column, qsizetype row) const override;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void filter();
    std::vector<WebBookmark> all_;
    std::vector<size_t> shown_;
    QString search_;
};

} // namespace lorestash
