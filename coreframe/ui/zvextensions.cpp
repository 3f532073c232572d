/*
 * Provides helpers for item views and table printing. One group finds the selected rows in the
 * order a tree view shows them, tells whether a row is visible, and selects only visible rows.
 * Another keeps one shared printer with one-inch margins. printQuickAndDirty lays a table out at
 * its full size with scroll bars off and at its origin, renders it onto as many pages as its
 * scaled height needs, and then puts size, scroll positions and policies back.
 */
#include "coreframe/ui/zvextensions.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTableView>
#include <cmath>

// With no view or selection model, or nothing selected, the result is an invalid index.
QModelIndex selectedItem(const QAbstractItemView* view) {
    if (!view || !view->selectionModel())
        return {};
    const QItemSelectionModel* selection = view->selectionModel();
    const QModelIndex current = view->currentIndex();
    // The current row wins when it is selected, and is returned in column 0 whatever column was
    // current.
    if (current.isValid() && selection->isRowSelected(current.row(), current.parent()))
        return current.siblingAtColumn(0);
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty())
        return {};
    // With no current row, the first selected row as the view shows it.
    if (const auto* outline = qobject_cast<const QTreeView*>(view)) {
        const QModelIndexList ordered = allSelectedItems(outline);
        if (!ordered.isEmpty())
            return ordered.first();
    }
    // For views that are not trees, the lowest row number wins. Only row numbers are compared, so
    // rows under different parents rank by their row alone.
    return *std::min_element(rows.begin(), rows.end(),
                             [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
}

// Rows inside collapsed or hidden parents are never reached by indexBelow, so their selection is
// left out. The walk starts in column 0 and returns column 0 indexes.
QModelIndexList allSelectedItems(const QTreeView* outline) {
    QModelIndexList out;
    if (!outline || !outline->model() || !outline->selectionModel())
        return out;
    const QItemSelectionModel* selection = outline->selectionModel();
    // Walk the rows as shown, top to bottom.
    for (QModelIndex row = outline->model()->index(0, 0, outline->rootIndex()); row.isValid();
         row = outline->indexBelow(row)) {
        if (selection->isRowSelected(row.row(), row.parent()))
            out.append(row);
    }
    return out;
}

bool isItemShown(const QTreeView* outline, const QModelIndex& item) {
    if (!outline || !item.isValid() || item.model() != outline->model())
        return false;
    // The walk climbs from the item to the view's root. Every level must be unhidden, and every
    // ancestor, but not the item itself, must be expanded.
    for (QModelIndex i = item; i.isValid() && i != outline->rootIndex(); i = i.parent()) {
        if (outline->isRowHidden(i.row(), i.parent()))
            return false;
        if (i != item && !outline->isExpanded(i))
            return false;
    }
    return true;
}

// Items that are not visible are skipped without notice, and each selected item selects its whole
// row.
void selectItems(QTreeView* outline, const QModelIndexList& items, bool byExtendingSelection) {
    if (!outline || !outline->selectionModel())
        return;
    QItemSelectionModel* selection = outline->selectionModel();
    // Without extending, the old selection is cleared even when none of the items can be selected.
    if (!byExtendingSelection)
        selection->clearSelection();
    for (const QModelIndex& item : items)
        if (isItemShown(outline, item))
            selection->select(item, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QPrinter& sharedPrinter() {
    // Made once, on the first call, at high resolution, and then kept.
    static QPrinter* printer = [] {
        auto* p = new QPrinter(QPrinter::HighResolution);
        applyQuickAndDirtySettings(*p);
        return p;
    }();
    return *printer;
}

void applyQuickAndDirtySettings(QPrinter& printer) {
    printer.setFullPage(false);
    // 72 points is one inch on every side, measured inside the printable area because full-page
    // mode is off.
    printer.setPageMargins(QMarginsF(72, 72, 72, 72), QPageLayout::Point);
}

bool printQuickAndDirty(QTableView* table, QPrinter* printer, bool showPanels) {
    if (!table)
        return false;
    // The settings are applied again on every call, replacing any margins the caller set; the
    // print dialog can still change them.
    QPrinter& target = printer ? *printer : sharedPrinter();
    applyQuickAndDirtySettings(target);
    if (showPanels) {
        QPrintDialog dialog(&target, table);
        // A cancelled dialog prints nothing and returns false before the table is touched.
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }

    // Lay the whole table out at once (headers, every row and column) and draw that.
    const QSize oldSize = table->size();
    // The full size is the frame on both sides, plus the visible headers, plus the total length of
    // all sections.
    const int frame = 2 * table->frameWidth();
    const int headerWidth = table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0;
    const int headerHeight = table->horizontalHeader()->isVisible() ? table->horizontalHeader()->height() : 0;
    const QSize full(frame + headerWidth + table->horizontalHeader()->length(),
                     frame + headerHeight + table->verticalHeader()->length());
    // The scroll bars are switched off so they do not take space from the full-size layout, and
    // the table is scrolled to its origin.
    const auto hPolicy = table->horizontalScrollBarPolicy();
    const auto vPolicy = table->verticalScrollBarPolicy();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->resize(full);
    const int oldH = table->horizontalScrollBar()->value();
    const int oldV = table->verticalScrollBar()->value();
    table->horizontalScrollBar()->setValue(0);
    table->verticalScrollBar()->setValue(0);

    QPainter painter;
    bool printed = false;
    // If the painter cannot start on the printer, nothing is printed and the function returns
    // false, but the table is still restored.
    if (painter.begin(&target)) {
        const QRectF page = target.pageLayout().paintRectPixels(target.resolution());
        // Fit the width to the page; as many pages as the scaled height needs.
        const double scale = full.width() > 0 ? page.width() / full.width() : 1;
        // Example: a 1000-pixel-wide table on a 5000 by 6500 page gives a scale of 5 and 1300
        // table pixels per page. A table 3000 high then needs ceil(3000/1300), which is 3 pages.
        const double pageHeightInTable = scale > 0 ? page.height() / scale : full.height();
        const int pages = std::max(1, static_cast<int>(std::ceil(full.height() / pageHeightInTable)));
        std::unique_ptr<QProgressDialog> progress;
        if (showPanels) {
            // A null cancel text gives the progress dialog no cancel button. It is modal over the
            // table's window and goes away at the end of this block.
            progress =
                std::make_unique<QProgressDialog>(QStringLiteral("Printing…"), QString(), 0, pages, table);
            progress->setWindowModality(Qt::WindowModal);
        }
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                target.newPage();
            if (progress)
                progress->setValue(p);
            painter.save();
            painter.scale(scale, scale);
            // Slice p starts p page heights down the table, in table pixels, since the painter is
            // already scaled.
            const QRect slice(0, static_cast<int>(p * pageHeightInTable), full.width(),
                              static_cast<int>(std::ceil(pageHeightInTable)));
            table->render(&painter, QPoint(0, 0), QRegion(slice));
            painter.restore();
        }
        painter.end();
        printed = true;
    }

    // The state is restored in the reverse order it was changed.
    table->horizontalScrollBar()->setValue(oldH);
    table->verticalScrollBar()->setValue(oldV);
    table->resize(oldSize);
    table->setHorizontalScrollBarPolicy(hPolicy);
    table->setVerticalScrollBarPolicy(vPolicy);
    return printed;
}
