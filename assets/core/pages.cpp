/*
 * Builds HTML pages for single assets from a page template and writes them out, either as one page
 * with its pictures in the data folder for the viewer, or as a whole export folder of pages and
 * TIFF pictures. A template comes from the user's copy in the data folder when one is present and
 * under 4 MiB, else from the built-in text. PageBuilder splits a template once into texts and tags
 * and then fills the tags for each asset, while TiffPictures converts each picture to TIFF once
 * and shares the bytes among identical pictures. The export is built in a private work folder,
 * flushed to disk and only then moved or swapped into place, so a failure before that step leaves
 * any earlier export where it was.
 */
#include "assets/core/pages.h"

#include "assets/core/assetdocument.h"
#include "assets/core/pictures.h"
#include "assets/core/treewalks.h"
#include "platform/cformat.h"
#include "platform/filenames.h"
#include "platform/paths.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace tallymere {

namespace {

// Progress is a callable that may be empty; it is called only when set.
void report(const Progress& progress, double percent) {
    if (progress)
        progress(percent);
}

QString yesNo(bool b) {
    return b ? QStringLiteral("Yes") : QStringLiteral("No");
}

// A file name made from an identifier: anything but letters, digits, '-' and '_' becomes '_',
// so an identifier read from a file can never leave the export folder.
QString safeFileStem(const QString& id) {
    QString out;
    for (QChar c : id)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_')
                   ? c
                   : QLatin1Char('_');
    // Non-ASCII letters also become '_', since only codes below 128 pass: "Ü/7 x" gives "__7_x".
    // An empty identifier gives "_", so a stem is never empty.
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes a new file (it must not exist yet: nothing is written through a name someone else put
// there). Empty when written, else why not.
QString writeNewFile(const QString& path, const QByteArray& data) {
    const QByteArray name = platform::encodeFileName(path);
    // O_EXCL makes the open fail with EEXIST if any entry already has the name, and O_NOFOLLOW
    // refuses a symbolic link as the last part; the mode 0666 is narrowed by the umask.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return QStringLiteral("Could not write \"%1\": %2").arg(path, systemError(errno));
    const char* p = data.constData();
    qsizetype left = data.size();
    // write() may take fewer bytes than asked, so p and left move on by what was written until
    // nothing is left; an interrupted call is tried again.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return with bytes still left sets no errno, so it is reported as ENOSPC.
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return QStringLiteral("Could not write \"%1\": %2").arg(path, systemError(error));
        }
        p += n;
        left -= n;
    }
    // The disk starts on the file now, so the one flush at the end of an export finds little left
    // to do.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    // close() can report an error from delayed writing, so its result counts too.
    if (::close(fd) != 0)
        return QStringLiteral("Could not write \"%1\": %2").arg(path, systemError(errno));
    // An empty string means the whole file was written and closed.
    return {};
}

// Removes an entry of a folder, and a folder with everything in it, without following a
// symbolic link anywhere: a link is removed, never what it names. depth bounds the descent.
bool removeEntry(int parent, const char* name, int depth = 0) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW looks at a link itself; an entry already gone counts as removed.
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // Anything but a folder, a symbolic link included, is unlinked as it is.
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    if (depth > 256)
        return false;
    // The folder is opened by its descriptor with O_NOFOLLOW, and every child is then removed
    // relative to that descriptor, so no path is resolved again through a link swapped in
    // meanwhile.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    std::vector<std::string> names;
    // The names are collected first and removed afterwards, so the folder is not changed while
    // readdir walks it.
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    for (const std::string& n : names)
        ok = removeEntry(::dirfd(dir), n.c_str(), depth + 1) && ok;
    ::closedir(dir);
    // The folder is removed last; this fails if any child is still in it, and the result is false
    // if any step failed.
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}

bool removeTree(const QString& path) {
    // AT_FDCWD makes a relative path resolve from the current folder.
    return removeEntry(AT_FDCWD, platform::encodeFileName(path).constData());
}

bool isSymbolicLink(const QString& path) {
    struct stat st {};
    return ::lstat(platform::encodeFileName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// lstat succeeds for a symbolic link whose target is missing too, so such a link counts as
// existing.
bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(platform::encodeFileName(path).constData(), &st) == 0;
}

// Flushes the file system that holds path to the disk, and the folder itself.
QString syncFolder(const QString& path) {
    const int fd = ::open(platform::encodeFileName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return systemError(errno);
    QString error;
    // syncfs flushes the whole file system that holds the folder, then fsync the folder's own
    // entries; the || skips fsync once syncfs fails, and the message is that of the first call to
    // fail.
    if (::syncfs(fd) != 0 || ::fsync(fd) != 0)
        error = systemError(errno);
    ::close(fd);
    return error;
}

} // namespace

// --- Templates -------------------------------------------------------------------------------

const QStringList& templateNames() {
    // Only these two names are accepted by loadTemplate and saveTemplate.
    static const QStringList names = {QStringLiteral("view_template"), QStringLiteral("default_page")};
    return names;
}

QString builtinTemplate(const QString& name) {
    // The <%name%> tags in this text are filled by PageBuilder; an unknown name gives an empty
    // string.
    if (name == QLatin1String("view_template"))
        return QStringLiteral(R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title><%assetName%></title>
<style>
body { font-family: Helvetica, Arial, sans-serif; font-size: 12px; margin: 16px; color: #222; }
h1 { font-size: 18px; border-bottom: 4px solid #3c5641; padding-bottom: 4px; }
table { border-collapse: collapse; }
td { padding: 2px 12px 2px 0; vertical-align: top; }
td.label { color: #555; text-align: right; }
img { width: 160px; border: 1px solid #ccc; margin-right: 8px; }
</style>
</head>
<body>
<h1><%assetName%></h1>
<p><img src="<%assetImage%>" alt=""><img src="<%assetImageTwo%>" alt=""><img src="<%assetImageThree%>" alt=""></p>
<table>
<tr><td class="label">ID:</td><td><%assetID%></td></tr>
<tr><td class="label">Initial Value:</td><td><%assetInitialValue%></td></tr>
<tr><td class="label">Current Value:</td><td><%assetCurrentValue%></td></tr>
<tr><td class="label">Commencement Date:</td><td><%assetCommencementDate%></td></tr>
<tr><td class="label">Depreciation Method:</td><td><%assetDepreciationMethod%></td></tr>
<tr><td class="label">Depreciation Convention:</td><td><%assetDepreciationConvention%></td></tr>
<tr><td class="label">Depreciation Life:</td><td><%assetDepreciationLife%></td></tr>
<tr><td class="label">Depreciation Rate:</td><td><%assetDepreciationRate%></td></tr>
<tr><td class="label">Half Rate First Year:</td><td><%assetDepreciationHalfFirst%></td></tr>
<tr><td class="label">Salvage Value:</td><td><%assetSalvageValue%></td></tr>
<tr><td class="label">Disposed:</td><td><%assetDisposed%></td></tr>
<tr><td class="label">Disposal Date:</td><td><%assetDisposalDate%></td></tr>
</table>
</body>
</html>
)");
    if (name == QLatin1String("default_page"))
        return QStringLiteral(R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Tallymere</title>
<style>
body { font-family: Helvetica, Arial, sans-serif; color: #555; text-align: center; margin-top: 80px; }
h1 { font-size: 20px; color: #3c5641; }
</style>
</head>
<body>
<h1>Tallymere</h1>
<p>Select an asset to see its details.</p>
</body>
</html>
)");
    return {};
}

// For "default_page" this gives the data folder's "Tallymere/Templates/default_page.html".
QString userTemplatePath(const QString& name) {
    return platform::dataFolder(QStringLiteral("Tallymere")) + QStringLiteral("/Templates/") + name +
           QStringLiteral(".html");
}

QString loadTemplate(const QString& name) {
    // The name is checked first, so a name with path parts never becomes a file path.
    if (!templateNames().contains(name))
        return {};
    QFile f(userTemplatePath(name));
    // A user's copy is a small text file; anything larger than this is not one.
    if (f.exists() && f.size() < 4 * 1024 * 1024 && f.open(QIODevice::ReadOnly))
        return QString::fromUtf8(f.readAll());
    return builtinTemplate(name);
}

std::optional<QString> templateForEditor(const QString& name, platform::Alert* alert) {
    // An empty text, from a read that failed or an empty copy, counts as missing; the alert is
    // filled only when one is given.
    const QString text = loadTemplate(name);
    if (!text.isEmpty())
        return text;
    if (alert) {
        alert->title = QStringLiteral("Error");
        alert->message =
            QStringLiteral("Could not open the template file. The file is either missing or corrupt.");
        alert->buttons = {QStringLiteral("OK")};
    }
    return std::nullopt;
}

platform::WriteResult saveTemplate(const QString& name, const QString& text) {
    if (!templateNames().contains(name))
        return {false, QStringLiteral("There is no template named %1.").arg(name)};
    const QString path = userTemplatePath(name);
    // The folder is made before the write, since the first save finds no Templates folder.
    platform::makePrivateFolder(QFileInfo(path).absolutePath());
    platform::WriteResult r = platform::writeFileAtomically(path, text.toUtf8());
    // A failed write is logged and its result handed back as it is.
    if (!r)
        platform::Services::log().write(
            QStringLiteral("Error: could not write template to temporary data dicrectory."));
    return r;
}

// --- Pages -----------------------------------------------------------------------------------

QString htmlEscape(const QString& text) {
    // toHtmlEscaped covers &, <, > and the double quote; the apostrophe is added so a value cannot
    // end a single-quoted attribute either: "Tom's <b>" gives "Tom&#39;s &lt;b&gt;".
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

PageBuilder::PageBuilder(const QString& pageTemplate, QString dateFormat)
    : template_(pageTemplate), dateFormat_(std::move(dateFormat)), zone_(QTimeZone::systemTimeZone()) {
    // Texts and tags: a tag runs from the last "<%" before a "%>" to it.
    const QString open = QStringLiteral("<%");
    const QString close = QStringLiteral("%>");
    qsizetype at = 0;
    // Example: "x%>y<%n%>" finds "%>" at 1 with no "<%" before it, so "x%>" is kept as text; the
    // next "%>" is at 7 with "<%" at 4, giving the text "y" and the tag "n".
    while (at < pageTemplate.size()) {
        const qsizetype end = pageTemplate.indexOf(close, at);
        const qsizetype start = end < 0 ? -1 : pageTemplate.lastIndexOf(open, end);
        if (end < 0 || start < at) {
            const qsizetype upTo = end < 0 ? pageTemplate.size() : end + close.size();
            parts_.push_back({pageTemplate.mid(at, upTo - at), false});
            at = upTo;
            continue;
        }
        if (start > at)
            parts_.push_back({pageTemplate.mid(at, start - at), false});
        parts_.push_back({pageTemplate.mid(start + open.size(), end - start - open.size()), true});
        at = end + close.size();
    }
}

QString PageBuilder::page(const ZVNode& a, const std::array<QString, 3>* picturePaths) const {
    // Only an asset (a leaf) has a page; a group gives an empty string.
    if (!a.isLeaf())
        return {};
    // A date shows in dateFormat and the system zone only when the entry holds a date; any other
    // value shows as nothing.
    auto displayDate = [&](const std::string& k) {
        const Value& v = entryOf(a, k);
        return v.type() == Value::Type::Date ? toCalendarDate(v).toString(dateFormat_, zone_) : QString();
    };
    auto money = [&](const std::string& k) { return platform::money(floatOf(a, k)); };
    // These 13 tags are looked up before the asset's fields, so a field named like one of them
    // never fills it. A rate of 12.5 shows as "12.50%".
    const std::array<std::pair<QLatin1String, QString>, 13> fixed = {{
        {QLatin1String("assetID"), QString::fromStdString(a.nodeID())},
        {QLatin1String("assetName"), textOf(a, key::itemName)},
        {QLatin1String("assetInitialValue"), money(key::assetInitialValue)},
        {QLatin1String("assetCurrentValue"), money(key::assetCurrentValue)},
        {QLatin1String("assetCommencementDate"), displayDate(key::assetCommencementDate)},
        {QLatin1String("assetDepreciationLife"),
         QString::number(clampToInt(floatOf(a, key::assetDepreciationLife)))},
        {QLatin1String("assetDepreciationRate"),
         formatNumber("%.2f%%", floatOf(a, key::assetDepreciationRate))},
        {QLatin1String("assetDisposed"), yesNo(boolOf(a, key::assetDisposed))},
        {QLatin1String("assetDepreciationHalfFirst"), yesNo(boolOf(a, key::assetDepreciationHalfFirst))},
        {QLatin1String("assetDepreciationMethod"), methodOf(a)},
        {QLatin1String("assetDepreciationConvention"), conventionOf(a)},
        {QLatin1String("assetDisposalDate"), displayDate(key::assetDisposalDate)},
        {QLatin1String("assetSalvageValue"), money(key::assetSalvageValue)},
    }};
    // These tags are filled only when picturePaths is given; otherwise they stay in the page as
    // written.
    static const std::array<QLatin1String, 3> pictureTags = {
        QLatin1String("assetImage"), QLatin1String("assetImageTwo"), QLatin1String("assetImageThree")};
    std::vector<const AssetField*> fields;
    bool oddNames = false;
    // A field name holding "<%" or "%>" can never equal a parsed tag, because the constructor
    // split the template at those marks.
    forEachField(a, [&](const AssetField& f) {
        fields.push_back(&f);
        oddNames = oddNames || f.fieldName().contains(QLatin1String("<%")) ||
                   f.fieldName().contains(QLatin1String("%>"));
    });
    auto fieldValue = [&](const AssetField& f) {
        return htmlEscape(reportText(f, dateFormat_, &zone_).value_or(QString()));
    };

    // This way each replace works on the whole page, in the order fixed tags, fields, pictures,
    // and a later replace also sees text an earlier one put in.
    if (oddNames) {
        // Names that hold a tag's marks: every tag replaced in turn, as the template is read.
        QString page = template_;
        for (const auto& [name, value] : fixed)
            page.replace(QLatin1String("<%") + name + QLatin1String("%>"), htmlEscape(value));
        for (const AssetField* f : fields)
            page.replace(QLatin1String("<%") + f->fieldName() + QLatin1String("%>"), fieldValue(*f));
        if (picturePaths)
            for (std::size_t i = 0; i < 3; ++i)
                page.replace(QLatin1String("<%") + pictureTags[i] + QLatin1String("%>"),
                             htmlEscape((*picturePaths)[i]));
        return page;
    }

    QString page;
    page.reserve(template_.size() + 512);
    // Each tag is looked up as a fixed tag, then as the first field of that name, then as a
    // picture.
    for (const Part& part : parts_) {
        if (!part.tag) {
            page += part.text;
            continue;
        }
        auto f =
            std::find_if(fixed.begin(), fixed.end(), [&](const auto& t) { return t.first == part.text; });
        if (f != fixed.end()) {
            page += htmlEscape(f->second);
            continue;
        }
        auto field = std::find_if(fields.begin(), fields.end(),
                                  [&](const AssetField* x) { return x->fieldName() == part.text; });
        if (field != fields.end()) {
            page += fieldValue(**field);
            continue;
        }
        auto picture = std::find(pictureTags.begin(), pictureTags.end(), part.text);
        if (picturePaths && picture != pictureTags.end()) {
            page += htmlEscape((*picturePaths)[static_cast<std::size_t>(picture - pictureTags.begin())]);
            continue;
        }
        // A tag that matches nothing is written back with its marks, so it shows as typed.
        page += QLatin1String("<%") + part.text + QLatin1String("%>");
    }
    return page;
}

// No picture paths are passed, so the three picture tags stay in the page for the caller to
// replace.
QString nodeToHTML(const ZVNode& a, const QString& dateFormat) {
    if (!a.isLeaf())
        return {};
    const QString page = loadTemplate(QStringLiteral("view_template"));
    if (page.isEmpty()) {
        platform::Services::log().write(
            QStringLiteral("ERROR: displayAssetInViewer: failed to load viewer template"));
        platform::Services::alerts().beep();
        return {};
    }
    return PageBuilder(page, dateFormat).page(a);
}

// --- Pictures --------------------------------------------------------------------------------

struct TiffPictures::Cache {
    // A deque keeps each stored TIFF at its address when more are appended, so the pointers in
    // both maps stay valid.
    std::deque<QByteArray> tiffs;
    // By the address of the picture's bytes; the pictures are kept, so no address is taken by
    // another picture while the cache lives.
    std::unordered_map<const void*, const QByteArray*> byAddress;
    std::vector<Value> kept;
    // Pictures with equal bytes at different addresses meet here and share one TIFF.
    std::unordered_map<std::string, const QByteArray*> byContent;
    // The TIFF used for every picture that does not decode, made once per cache.
    const QByteArray* fallback = nullptr;
};

TiffPictures::TiffPictures(Value defaultPicture)
    : cache_(std::make_unique<Cache>()), default_(std::move(defaultPicture)) {}
TiffPictures::~TiffPictures() = default;

namespace {

// Empty bytes mean the encoding failed; error then holds the writer's message.
QByteArray encodeTiff(const QImage& image, QString* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW, TIFF compression code 5
    if (!writer.write(image)) {
        *error = writer.errorString();
        return {};
    }
    return bytes;
}

} // namespace

const QByteArray& TiffPictures::tiffOf(const Value& picture) {
    const platform::Bytes& bytes = imageBytes(picture);
    // All empty pictures share the null address and so one entry.
    const void* address = bytes.empty() ? nullptr : bytes.data();
    if (auto it = cache_->byAddress.find(address); it != cache_->byAddress.end())
        return *it->second;
    // The raw bytes as a string key; this lookup runs only when the address is new.
    std::string content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto it = cache_->byContent.find(content); it != cache_->byContent.end()) {
        cache_->byAddress.emplace(address, it->second);
        return *it->second;
    }
    const QByteArray* tiff = nullptr;
    const QImage image = decodeImage(bytes);
    if (image.isNull()) {
        // No picture: the default picture, or a transparent one when the default is none.
        if (!cache_->fallback)
            cache_->fallback = &tiffOf(
                holdsImage(default_) ? default_ : imageValue(builtinImage(QStringLiteral("Clear100"))));
        tiff = cache_->fallback;
    } else {
        // An encoding failure stores an empty array, which is cached too, so the same picture
        // answers empty again without a second try; error_ keeps the message.
        cache_->tiffs.push_back(encodeTiff(image, &error_));
        tiff = &cache_->tiffs.back();
    }
    cache_->kept.push_back(picture);
    cache_->byAddress.emplace(address, tiff);
    cache_->byContent.emplace(std::move(content), tiff);
    return *tiff;
}

platform::WriteResult writeTiff(const Value& picture, const Value& defaultPicture, const QString& path) {
    // A cache of its own for the single picture, dropped on return.
    TiffPictures pictures(defaultPicture);
    const QByteArray& tiff = pictures.tiffOf(picture);
    if (tiff.isEmpty())
        return {false, QStringLiteral("Could not write \"%1\": %2").arg(path, pictures.errorString())};
    return platform::writeFileAtomically(path, tiff);
}

// --- The HTML export -------------------------------------------------------------------------

platform::WriteResult exportHTMLFiles(const ZVNode& root, const Value& defaultPicture,
                                      const QString& dateFormat, const QString& folder,
                                      const Progress& progress) {
    // Progress runs from 0 to 100 over the assets and is set back to 0 at the end and on failure.
    report(progress, 0);
    auto& log = platform::Services::log();
    const QString exportFolder = folder + QStringLiteral("/Tallymere Export");
    const QString imagesFolder = exportFolder + QStringLiteral("/images");
    // An export folder that is a symbolic link is refused before anything is made.
    if (isSymbolicLink(exportFolder)) {
        return {false, QStringLiteral("\"%1\" is a symbolic link; the export writes nothing through it and "
                                      "does not replace it.")
                           .arg(exportFolder)};
    }
    const QString pageTemplate = loadTemplate(QStringLiteral("view_template"));
    if (pageTemplate.isEmpty()) {
        log.write(QStringLiteral("ERROR: displayAssetInViewer: failed to load viewer template"));
        platform::Services::alerts().beep();
        return {false, QStringLiteral("The page template could not be read.")};
    }

    // The export is made in a new private folder beside its place, so nothing is written through
    // a name another program put there, and nobody sees it half made.
    QByteArray work = platform::encodeFileName(folder + QStringLiteral("/.Tallymere Export-XXXXXX"));
    if (!::mkdtemp(work.data())) {
        const QString why = systemError(errno);
        log.write(QStringLiteral("Error creating save folder at: %1").arg(exportFolder));
        platform::Services::alerts().beep();
        return {false, QStringLiteral("The folder \"%1\" could not be made: %2").arg(exportFolder, why)};
    }
    const QString workFolder = platform::decodeFileName(work);
    // Every failure after this point removes the work folder with all that was written into it.
    auto fail = [&](const QString& why) {
        removeTree(workFolder);
        report(progress, 0);
        return platform::WriteResult{false, why};
    };
    if (::mkdir(platform::encodeFileName(workFolder + QStringLiteral("/images")).constData(), 0777) != 0) {
        const QString why = systemError(errno);
        log.write(QStringLiteral("Error creating images folder at: %1").arg(imagesFolder));
        platform::Services::alerts().beep();
        return fail(QStringLiteral("The folder \"%1\" could not be made: %2").arg(imagesFolder, why));
    }

    const PageBuilder builder(pageTemplate, dateFormat);
    TiffPictures tiffs(defaultPicture);
    // Every leaf under root gets a page; stems holds the file names already given out.
    const Nodes assets = everyLeafNodeUnder(root);
    std::set<QString> stems;
    const struct {
        const std::string& entry;
        const char* prefix;
        const char* error;
    } pictures[] = {
        {key::assetImage, "a-", "Error: could not write assetImage to html export directory."},
        {key::assetImageTwo, "b-", "Error: could not write assetImageTwo to html export directory."},
        {key::assetImageThree, "c-", "Error: could not write assetImageThree to html export directory."},
    };
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const ZVNode& a = *assets[i];
        const QString id = QString::fromStdString(a.nodeID());
        QString stem = safeFileStem(id);
        // Two assets with one identifier still get a page each.
        for (int n = 2; !stems.insert(stem).second; ++n)
            stem = safeFileStem(id) + QLatin1Char('-') + QString::number(n);
        std::array<QString, 3> paths;
        for (std::size_t p = 0; p < 3; ++p) {
            const QString name = QStringLiteral("/images/") + QLatin1String(pictures[p].prefix) + stem +
                                 QStringLiteral(".tif");
            // The page refers to the pictures at their final place in the export folder, while the
            // files are written into the work folder that later takes that name.
            paths[p] = exportFolder + name;
            const QByteArray& tiff = tiffs.tiffOf(entryOf(a, pictures[p].entry));
            // An empty TIFF means encoding failed, and nothing is written for it.
            const QString why =
                tiff.isEmpty()
                    ? QStringLiteral("Could not write \"%1\": %2").arg(paths[p], tiffs.errorString())
                    : writeNewFile(workFolder + name, tiff);
            if (!why.isEmpty()) {
                log.write(QString::fromLatin1(pictures[p].error));
                return fail(why);
            }
        }
        const QString why = writeNewFile(workFolder + QLatin1Char('/') + stem + QStringLiteral(".html"),
                                         builder.page(a, &paths).toUtf8());
        if (!why.isEmpty()) {
            log.write(QStringLiteral("Error: could not write html file during export."));
            return fail(why);
        }
        // The third of four assets reports 75.
        report(progress, static_cast<double>(i + 1) / static_cast<double>(assets.size()) * 100.0);
    }

    // One flush of everything written, then the finished folder takes the export's place.
    if (const QString why = syncFolder(workFolder); !why.isEmpty())
        return fail(QStringLiteral("The export could not be written to the disk: %1").arg(why));
    // umask can only be read by setting it, so it is set and put back at once; the folder then
    // gets 0777 less the umask instead of mkdtemp's 0700, e.g. 0755 for a umask of 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(work.constData(), 0777 & ~mask);
    const QByteArray target = platform::encodeFileName(exportFolder);
    if (exists(exportFolder)) {
        // Swapped in one step; the earlier export is then where the new one was made.
        if (::renameat2(AT_FDCWD, work.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) != 0) {
            // EINVAL and ENOSYS mean the exchange is not supported here; any other error ends the
            // export.
            if (errno != EINVAL && errno != ENOSYS)
                return fail(QStringLiteral("The export could not take the place of \"%1\": %2")
                                .arg(exportFolder, systemError(errno)));
            // A file system without the exchange: the earlier export is moved aside first.
            const QByteArray aside = work + ".old";
            if (::rename(target.constData(), aside.constData()) != 0)
                return fail(QStringLiteral("The export could not take the place of \"%1\": %2")
                                .arg(exportFolder, systemError(errno)));
            if (::rename(work.constData(), target.constData()) != 0) {
                const QString why = systemError(errno);
                ::rename(aside.constData(), target.constData());
                return fail(QStringLiteral("The export could not take the place of \"%1\": %2")
                                .arg(exportFolder, why));
            }
            // Either way, work now names the earlier export, which is removed next.
            work = aside;
        }
        // The new export is already in place, so a leftover old folder is only logged.
        if (!removeTree(platform::decodeFileName(work)))
            log.write(
                QStringLiteral("Error removing save folder at: %1").arg(platform::decodeFileName(work)));
    } else if (::rename(work.constData(), target.constData()) != 0) {
        return fail(QStringLiteral("The export could not be put at \"%1\": %2")
                        .arg(exportFolder, systemError(errno)));
    }
    // Flushes the parent so the folder's new name is on disk too; its result does not change the
    // outcome.
    syncFolder(folder);
    report(progress, 0);
    return {};
}

std::optional<QString> displayAssetInViewer(const ZVNode& a, const Value& defaultPicture,
                                            const QString& dateFormat) {
    if (!a.isLeaf())
        return std::nullopt;
    // The page still holds the three picture tags, which are replaced below by the paths of the
    // written files.
    QString page = nodeToHTML(a, dateFormat);
    const QString folder = dataFolderPath();
    auto& log = platform::Services::log();
    // Each display writes new picture files, so the web view never shows a cached picture; the
    // stamp moves on by a millisecond when the clock has not.
    static QDateTime last;
    QDateTime stamp = platform::Services::clock().now();
    // If the clock reads 10:00:00.500 twice, the second display gets 10:00:00.501, so the names
    // differ and writeNewFile finds no file already there.
    if (last.isValid() && stamp <= last)
        stamp = last.addMSecs(1);
    last = stamp;
    const QString time = platform::CalendarDate(stamp).toString(QStringLiteral("%H%M%S%F"));
    const struct {
        const std::string& entry;
        const char* prefix;
        const char* tag;
        const char* error;
    } pictures[] = {
        {key::assetImage, "aimg", "<%assetImage%>",
         "Error: could not write assetImage to temporary data dicrectory."},
        {key::assetImageTwo, "a2img", "<%assetImageTwo%>",
         "Error: could not write assetImageTwo to temporary data dicrectory."},
        {key::assetImageThree, "a3img", "<%assetImageThree%>",
         "Error: could not write assetImageThree to temporary data dicrectory."},
    };
    TiffPictures tiffs(defaultPicture);
    for (const auto& p : pictures) {
        const QString path =
            folder + QLatin1Char('/') + QLatin1String(p.prefix) + time + QStringLiteral(".tif");
        const QByteArray& tiff = tiffs.tiffOf(entryOf(a, p.entry));
        // A picture that failed is only logged; the page still gets its path.
        if (tiff.isEmpty() || !writeNewFile(path, tiff).isEmpty())
            log.write(QString::fromLatin1(p.error));
        page.replace(QString::fromLatin1(p.tag), htmlEscape(path));
    }
    const QString pagePath = folder + QStringLiteral("/asset.html");
    // asset.html keeps one name and is replaced on each display; its path is answered for the web
    // view.
    if (!platform::writeFileAtomically(pagePath, page.toUtf8())) {
        log.write(QStringLiteral("Error: could not write asset html to temporary data dicrectory."));
        return std::nullopt;
    }
    return pagePath;
}

} // namespace tallymere
