// ReportTextView: the report tab's styled text view, read-only, with the two commands of a
// report: printing it (through the desktop's print dialog, scaled to the page's width with
// margins of 72 points, over as many pages as it needs) and saving it as one PDF page.
#pragma once

#include <QTextEdit>

class QPrinter;

namespace tallymere {

class ReportTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit ReportTextView(QWidget* parent = nullptr);

    // Prints on printer, or on the shared printer after its print dialog (a cancel prints
    // nothing). False when nothing was printed.
    bool print(QPrinter* printer = nullptr);
    // Renders the whole report as one PDF page into a file chosen in a save panel.
    bool saveReport();

    // The report scaled to the printer's page width, page after page.
    static bool printDocument(const QTextDocument& document, QPrinter& printer);
};

} // namespace tallymere
