// The inventory handed to other programs: an SQL script, CSV or TSV text, an XML property list
// and a folder of HTML pages with their pictures; the page builder that also fills the detail
// viewer; and the two page templates with the user's own copies of them. Every export covers
// every asset under the root it is given; groups are not exported.
#pragma once

#include "assets/core/assetnode.h"
#include "platform/atomicfile.h"
#include "platform/services.h"

#include <functional>
#include <optional>

namespace tallymere {

// Told the share done, from 0 to 100, after each asset, and 0 again at the end.
using Progress = std::function<void(double percent)>;

// --- SQL -------------------------------------------------------------------------------------
// User-defined fields become columns named after them, quoted as SQL identifiers; when two
// columns would share a name (one field name with two math codes, or a field named like a fixed
// column), the later ones get the math code appended ("Cost_FLOAT"). Numbers that are not
// finite, absent values and identifiers that are not plain numbers are written as NULL.
QString sqlScript(const ZVNode& root, bool includeComments, const Progress& progress = {});
QString sqlStringLiteral(const QString& text);
QString sqlIdentifier(const QString& name);

// --- Delimited text --------------------------------------------------------------------------
struct TextChoice {
    QString title; // "CSV (Mac)" ...
    QString delimiter;
    QString lineEnd;
};
const std::vector<TextChoice>& textChoices();
std::optional<TextChoice> textChoiceNamed(const QString& title);
QString delimitedText(const ZVNode& root, const QString& lineEnd, const QString& delimiter,
                      const Progress& progress = {});

// --- XML property list -----------------------------------------------------------------------
Value makeDictFromNode(const ZVNode& asset);
// The property list of every asset; nullopt for a document without assets (nothing is written).
std::optional<std::string> xmlPropertyList(const ZVNode& root, const Progress& progress = {});

// --- Pages -----------------------------------------------------------------------------------
// The two page templates: "view_template" (an asset's page) and "default_page" (shown for a
// group). The user's copy in the per-user data folder wins over the one shipped with the program.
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

QString htmlEscape(const QString& text);
// An asset's page: the viewer template with its tags replaced by the asset's values, escaped for
// HTML, dates in dateFormat (the preference "FieldDateFormat"). The picture tags stay for the
// caller. Empty for a group.
QString nodeToHTML(const ZVNode& node, const QString& dateFormat);

// Writes a picture entry as a TIFF file with LZW compression; an entry without a picture is
// written as the default picture (or a transparent one).
platform::WriteResult writeTiff(const Value& picture, const Value& defaultPicture, const QString& path);

// Writes the folder "Tallymere Export" inside folder: one page per asset named ID + ".html" and
// its three pictures in "images". Failed writes are logged and reported in the result.
platform::WriteResult exportHTMLFiles(const ZVNode& root, const Value& defaultPicture,
                                      const QString& dateFormat, const QString& folder,
                                      const Progress& progress = {});

// The detail viewer's page of an asset, written with fresh picture files into the data folder;
// the path of "asset.html", or nothing when it could not be written (logged).
std::optional<QString> displayAssetInViewer(const ZVNode& asset, const Value& defaultPicture,
                                            const QString& dateFormat);

// The compact date ("%Y%m%d") of an entry; empty when absent.
QString compactDate(const ZVNode& node, const std::string& key);

} // namespace tallymere
