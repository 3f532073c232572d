// The five forms a schedule exports to, in the order of the export panel and the Export
// Schedule menu. The panel, the menu, the command line and the writer all read this table.
#pragma once

#include <QString>

namespace quillo {

struct ExportFormat {
    int tag;                 // the export panel's and the menu's number for it
    const char* commandName; // "quillo schedule --format NAME"
    const char* title;       // the panel's choice; the menu adds "…" (a save panel follows)
    const char* lineEnd;     // delimited text: the line end; empty for the property list
    const char* delimiter;
    bool isPropertyList() const { return *lineEnd == '\0'; }
};

inline constexpr ExportFormat exportFormats[] = {
    {1, "csv-cr", "Comma-separated text, CR line ends", "\r", ","},
    {2, "csv-crlf", "Comma-separated text, CRLF line ends", "\r\n", ","},
    {3, "tab-cr", "Tab-separated text, CR line ends", "\r", "\t"},
    {4, "tab-crlf", "Tab-separated text, CRLF line ends", "\r\n", "\t"},
    {5, "xml", "XML property list", "", ""},
};

// nullptr when no format has it.
const ExportFormat* exportFormatWithTag(int tag);
const ExportFormat* exportFormatNamed(const QString& commandName);
// "csv-cr, csv-crlf, tab-cr, tab-crlf, xml"
QString exportFormatNames();

} // namespace quillo
