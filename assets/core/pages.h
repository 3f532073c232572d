// An inventory's HTML pages: the two page templates with the user's own copies of them, the page
// of an asset (which also fills the detail viewer), its pictures as TIFF files, and the folder of
// pages the HTML export writes.
#pragma once

#include "assets/core/assetnode.h"
#include "platform/atomicfile.h"
#include "platform/services.h"

#include <QTimeZone>
#include <array>
#include <functional>
#include <optional>

namespace tallymere {

// Told the share done, from 0 to 100, after each asset, and 0 again at the end.
using Progress = std::function<void(double percent)>;

// --- Templates -------------------------------------------------------------------------------
// "view_template" (an asset's page) and "default_page" (shown for a group). The user's copy in
// the per-user data folder wins over the one shipped with the program.
const QStringList& templateNames();
QString builtinTemplate(const QString& name);
QString userTemplatePath(const QString& name);
// The template in force; empty when it cannot be read.
QString loadTemplate(const QString& name);
// The template editor's reading of a template: its text, or the alert to show (after a beep)
// when the file is missing or empty.
std::optional<QString> templateForEditor(const QString& name, platform::Alert* alert);
// Saves the user's copy of a template.
platform::WriteResult saveTemplate(const QString& name, const QString& text);

// --- Pages -----------------------------------------------------------------------------------
QString htmlEscape(const QString& text);

// Fills one template for many assets: the template is read into its texts and tags once.
// Every tag is replaced by the asset's value escaped for HTML (dates in dateFormat, the
// preference "FieldDateFormat"); a user-defined field's tag by the value of the first field of
// that name; a tag that names nothing the asset has stays as it is.
class PageBuilder {
public:
    PageBuilder(const QString& pageTemplate, QString dateFormat);
    // The asset's page; the picture tags "<%assetImage%>", "<%assetImageTwo%>" and
    // "<%assetImageThree%>" become the paths given, or stay for the caller without them.
    QString page(const ZVNode& asset, const std::array<QString, 3>* picturePaths = nullptr) const;

private:
    struct Part {
        QString text; // literal text, or the tag's name
        bool tag = false;
    };
    std::vector<Part> parts_;
    QString template_;
    QString dateFormat_;
    QTimeZone zone_;
};

// An asset's page from the viewer template in force; the picture tags stay for the caller.
// Empty for a group, and when the template cannot be read (logged, with a beep).
QString nodeToHTML(const ZVNode& node, const QString& dateFormat);

// --- Pictures --------------------------------------------------------------------------------

// The TIFF files (LZW compression) of pictures. Each distinct picture is decoded and encoded
// once, however many assets show it; an entry without a picture becomes the default picture,
// or a transparent one.
class TiffPictures {
public:
    explicit TiffPictures(Value defaultPicture);
    ~TiffPictures();
    TiffPictures(const TiffPictures&) = delete;
    TiffPictures& operator=(const TiffPictures&) = delete;

    // The TIFF bytes of a picture entry; empty when no TIFF could be made (errorString says why).
    const QByteArray& tiffOf(const Value& picture);
    const QString& errorString() const { return error_; }

private:
    struct Cache;
    std::unique_ptr<Cache> cache_;
    Value default_;
    QString error_;
};

// Writes a picture entry as a TIFF file.
platform::WriteResult writeTiff(const Value& picture, const Value& defaultPicture, const QString& path);

// --- The HTML export -------------------------------------------------------------------------

// Writes the folder "Tallymere Export" inside folder: one page per asset named ID + ".html" and
// its three pictures in "images", the pages naming the pictures by their full paths. The folder
// is made whole in a new private folder beside it, written to the disk once, and then moved into
// place in one step, replacing an earlier export: a failed export leaves the earlier one as it
// was. A "Tallymere Export" that is a symbolic link is refused: nothing is written or removed
// through it. Failures are logged as the program always logged them and said in the result.
platform::WriteResult exportHTMLFiles(const ZVNode& root, const Value& defaultPicture,
                                      const QString& dateFormat, const QString& folder,
                                      const Progress& progress = {});

// The detail viewer's page of an asset, written with fresh picture files into the data folder;
// the path of "asset.html", or nothing when it could not be written (logged).
std::optional<QString> displayAssetInViewer(const ZVNode& asset, const Value& defaultPicture,
                                            const QString& dateFormat);

} // namespace tallymere
