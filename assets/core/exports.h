// The inventory handed to other programs: an SQL script, CSV or TSV text and an XML property list
// (the folder of HTML pages is in pages.h). Every export covers
// every asset under the root it is given; groups are not exported.
#pragma once

#include "assets/core/assetnode.h"
#include "assets/core/pages.h"
#include "platform/atomicfile.h"
#include "platform/services.h"

#include <QTimeZone>
#include <functional>
#include <optional>
#include <unordered_map>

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
// One line per asset; a value holding the delimiter, a double quote or a line break is quoted
// (RFC 4180, with the tab for TSV), other values are written as they are.
QString delimitedText(const ZVNode& root, const QString& lineEnd, const QString& delimiter,
                      const Progress& progress = {});

// --- XML property list -----------------------------------------------------------------------
Value makeDictFromNode(const ZVNode& asset);
class CompactDates;
Value makeDictFromNode(const ZVNode& asset, CompactDates& dates);
// The property list of every asset; nullopt for a document without assets (nothing is written).
std::optional<std::string> xmlPropertyList(const ZVNode& root, const Progress& progress = {});

// The compact date ("%Y%m%d") of an entry; empty when absent.
QString compactDate(const ZVNode& node, const std::string& key);

// The compact dates of one export: every date is converted through one zone object (a local
// conversion would look the system's zone up each time), and each distinct instant once, as an
// inventory's dates repeat.
class CompactDates {
public:
    QString of(const Value& date);
    // Empty when the entry holds no date.
    QString entry(const ZVNode& node, const std::string& key);

private:
    QTimeZone zone_ = QTimeZone::systemTimeZone();
    std::unordered_map<qint64, QString> seen_;
};

} // namespace tallymere
