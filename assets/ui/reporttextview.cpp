/*
 * A read-only QTextEdit with no line wrapping that prints its document or saves it as a PDF.
 * Printing works on a clone, first laid out without a page size to find its natural width. That
 * width is scaled down to the printer's paintable width, never up, and the laid-out height is cut
 * into page-sized bands, one per printed page, each drawn through a shifted and clipped painter.
 * Saving asks for a path, adds a .pdf suffix when it is missing and passes a clone to
 * saveReportPdf. A failure is reported both in a sheet alert and in the log.
 */
#include "assets/ui/reporttextview.h"

#include "assets/core/reports.h"
#include "coreframe/ui/zvextensions.h"
#include "platform/services.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <memory>

namespace tallymere {

ReportTextView::ReportTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool ReportTextView::printDocument(const QTextDocument& document, QPrinter& printer) {
    std::unique_ptr<QTextDocument> copy(document.clone());
    // With no page size the clone is laid out unpaged, so idealWidth measures the content itself.
    copy->setPageSize(QSizeF());
    copy->adjustSize();
    // The lower bound of 1 keeps the divisor in the scale below from being zero for an empty
    // report.
    const double contentWidth = std::max(copy->idealWidth() + 2 * copy->documentMargin(), 1.0);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Device pixels per point, and the scale that fits the report's width into the page.
    const double perPoint = printer.resolution() / 72.0;
    // At 1200 dpi, perPoint is about 16.67. A report 600 points wide is then 10000 device pixels,
    // and on a page 9000 pixels wide the factor is min(0.9, 1) = 0.9, so scale = 15. A narrower
    // report keeps the factor at 1 and prints at its natural size.
    const double scale = std::min(page.width() / (contentWidth * perPoint), 1.0) * perPoint;
    // Page height in document units; for example, 13000 device pixels divided by a scale of 15
    // gives about 866.7.
    const double pageHeight = page.height() / scale;
    copy->setPageSize(QSizeF(contentWidth, pageHeight));
    const double total = copy->size().height();
    // Rounds up and never goes below one page: a height of 2000 with pageHeight 866.7 gives 3
    // pages.
    int pages = std::max(1, static_cast<int>(std::ceil(total / pageHeight)));
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer.newPage();
        painter.save();
        painter.scale(scale, scale);
        // After scaling, the shift is in document units, so band i starts at the top of the page.
        // The clip keeps the next band's lines off it.
        painter.translate(0, -i * pageHeight);
        const QRectF clip(0, i * pageHeight, contentWidth, pageHeight);
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    // The result of finishing the print job is what the caller sees as printed or not.
    return painter.end();
}

bool ReportTextView::print(QPrinter* printer) {
    QPrinter& target = printer ? *printer : sharedPrinter();
    // Only when no printer is passed is the shared printer prepared and its dialog run; a caller's
    // printer is used as it stands.
    if (!printer) {
        applyQuickAndDirtySettings(target);
        QPrintDialog dialog(&target, window());
        dialog.setWindowTitle(tr("Print Report"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    return printDocument(*document(), target);
}

bool ReportTextView::saveReport() {
    auto path = platform::askSavePath(window(), tr("Save Report as PDF"), tr("Report.pdf"),
                                      QStringLiteral("pdf"), QDir::homePath());
    if (!path)
        return false;
    // The check ignores case, so "Report.PDF" is kept as it is, while an answer of "saved" becomes
    // "saved.pdf".
    if (!path->endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        *path += QStringLiteral(".pdf");
    std::unique_ptr<QTextDocument> copy(document()->clone());
    const platform::WriteResult r = saveReportPdf(*copy, *path);
    if (!r) {
        platform::Alert a;
        a.title = tr("The report could not be saved.");
        a.message = r.error;
        a.sheet = true;
        a.parent = window();
        platform::Services::alerts().runAlert(a);
        platform::Services::log().write(
            QStringLiteral("Error saving the report at %1: %2").arg(*path, r.error));
        return false;
    }
    return true;
}

} // namespace tallymere
