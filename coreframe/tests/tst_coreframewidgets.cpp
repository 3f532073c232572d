// The chart views, the password prompt, the icon-and-text cell, the outline and the list,
// outline and table operations on the offscreen platform.
#include "coreframe/ui/myoutlineview.h"
#include "coreframe/ui/zvchartviews.h"
#include "coreframe/ui/zvextensions.h"
#include "coreframe/ui/zvimageandtextcell.h"
#include "coreframe/ui/zvpasswordpanel.h"
#include "coreframe/zvnode.h"

#include "platform/fakes/fakes.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// A solid square pixmap, so any pixel inside it shows the given colour.
QPixmap square(int side, QColor color) {
    QPixmap p(side, side);
    p.fill(color);
    return p;
}

// Types into the prompt once it runs, then presses the button.
void answerPrompt(const QString& typed, const char* button) {
    // The prompt blocks in its own modal loop, so the answer is queued with no delay to run once
    // that loop starts; a failed QVERIFY here only leaves the lambda.
    QTimer::singleShot(0, [typed, button] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        modal->findChild<QLineEdit*>(QStringLiteral("passField"))->setText(typed);
        modal->findChild<QPushButton*>(QLatin1String(button))->click();
    });
}

} // namespace

// Widget checks on the offscreen platform, each building its own widgets; fakes answer the save
// panels.
class CoreFrameWidgetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chartViewsDrawTheirChart() {
        platform::fakes::ScopedFakes fakes;
        ZVPieChartView pie;
        pie.resize(400, 300);
        // The wedges take 0.75 and 0.25 of the circle, so the second starts where the first ends,
        // at 0.75 × 360 = 270 degrees.
        pie.addWedgeWithColor(Qt::red, 0.75, QStringLiteral("Principal"));
        pie.addWedgeWithColor(Qt::blue, 0.25, QStringLiteral("Interest"));
        QImage shown(400, 300, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        pie.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        // The pixel 20 right of and 20 above (100, 150) lies on the 45 degree line, inside the red
        // wedge.
        QCOMPARE(shown.pixelColor(100 + 20, 150 - 20).name(), QColor(Qt::red).name()); // 45 degrees
        QCOMPARE(pie.wedges()[1].startAngle(), 270.0);
        QCOMPARE(pie.image().boundingRect(), QRect(0, 0, 400, 300));
        QVERIFY(!pie.autoFillBackground());

        // No panel answer is queued, so the save is cancelled and returns false; each chart kind
        // proposes its own name.
        QVERIFY(!pie.saveChartToDisk()); // the fake panel cancels
        QCOMPARE(fakes.panels.shown.back().suggestedName, QStringLiteral("Pie Chart"));
        ZVBarChartView bars;
        bars.resize(570, 242);
        QVERIFY(!bars.saveChartToDisk());
        QCOMPARE(fakes.panels.shown.back().suggestedName, QStringLiteral("Bar Chart"));

        ZVLineChartView lines;
        lines.resize(370, 242);
        lines.addLineWithLabel(QStringLiteral("x"), {0, 50, 100}, Qt::red);
        // Plotting 0, 50 and 100 in a 370 × 242 view puts the second point at (170, 120).
        QCOMPARE(lines.chartLayout(QSizeF(lines.size())).lines[0][1], QPointF(170, 120));
        ZVYearValueLineChartView dated;
        // A dated chart with no data has no y divisions, and its image still matches the widget's
        // size.
        QCOMPARE(dated.yDivisions(), 0);
        QCOMPARE(dated.image().boundingRect().size(), dated.size());
    }

    void passwordMustMatchExactly() {
        answerPrompt(QStringLiteral("Secret"), "okButton");
        // Only exact text with OK gives 1; a case change, a trailing space or Cancel even with the
        // right text gives 0.
        QCOMPARE(ZVRunPasswordPanel(QStringLiteral("Enter the password"), QStringLiteral("Secret")), 1);

        answerPrompt(QStringLiteral("secret"), "okButton");
        QCOMPARE(ZVRunPasswordPanel(QStringLiteral("Enter the password"), QStringLiteral("Secret")), 0);

        answerPrompt(QStringLiteral("Secret "), "okButton");
        QCOMPARE(ZVRunPasswordPanel(QStringLiteral("Enter the password"), QStringLiteral("Secret")), 0);

        answerPrompt(QStringLiteral("Secret"), "cancelButton");
        QCOMPARE(ZVRunPasswordPanel(QStringLiteral("Enter the password"), QStringLiteral("Secret")), 0);

        auto panel = ZVPasswordPanel::passPanelWithMessage(QStringLiteral("Unlock"), QStringLiteral("pw"));
        // The required password set here replaces the one given when the panel was made; after the
        // run the field is empty and still masked.
        panel->setRequiredPassword(QStringLiteral("other"));
        answerPrompt(QStringLiteral("other"), "okButton");
        QCOMPARE(panel->runModal(), 1);
        QCOMPARE(panel->passMessageField()->text(), QStringLiteral("Unlock"));
        QVERIFY(panel->passField()->text().isEmpty());
        QCOMPARE(panel->passField()->echoMode(), QLineEdit::Password);
    }

    void cellPlacesThePictureBeforeTheText() {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("Desk")));
        const QModelIndex index = model.index(0, 0);
        QTreeView view;
        view.setModel(&model);
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = QRect(0, 0, 120, 20);

        QStyledItemDelegate base;
        ZVImageAndTextCell cell;
        const int baseWidth = base.sizeHint(option, index).width();
        // Without a picture the cell is 3 pixels wider than the plain delegate; a 16-pixel picture
        // adds 3 + 16 = 19.
        QCOMPARE(cell.cellSize(option, index).width(), baseWidth + 3);
        cell.setImage(square(16, Qt::red));
        QCOMPARE(cell.cellSize(option, index).width(), baseWidth + 19);

        // A 17-high frame at (10, 20) places the 16-pixel picture at (13, 21); a null pixmap gives
        // an empty frame.
        QCOMPARE(cell.imageFrameForCellFrame(QRectF(10, 20, 100, 17)), QRectF(13, 21, 16, 16));
        QCOMPARE(ZVImageAndTextCell::imageFrameFor(QRectF(10, 20, 100, 17), QPixmap()), QRectF());

        // The model's own decoration wins over the cell's picture.
        model.item(0)->setData(square(24, Qt::blue), Qt::DecorationRole);
        // A 24-pixel decoration from the model gives 3 + 24 = 27, so it replaces the cell's own
        // picture in the size.
        QCOMPARE(cell.cellSize(option, index).width(), baseWidth + 27);
        model.item(0)->setData(QVariant(), Qt::DecorationRole);

        QImage img(120, 20, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            cell.paint(&painter, option, index);
        }
        // The picture spans x 3 to 18, so its centre is red while x 1 before it and x 20 after it
        // stay white.
        QCOMPARE(img.pixelColor(3 + 8, 2 + 8).name(), QColor(Qt::red).name());
        QCOMPARE(img.pixelColor(1, 10).name(), QColor(Qt::white).name());
        QCOMPARE(img.pixelColor(3 + 17, 10).name(), QColor(Qt::white).name());

        QLineEdit editor;
        cell.updateEditorGeometry(&editor, option, index);
        // The editor starts past the picture, at 3 + 16 = 19.
        QCOMPARE(editor.geometry().left(), 19);

        std::unique_ptr<ZVImageAndTextCell> copy(cell.copy());
        // The copy holds the same pixmap, as its equal cache key shows.
        QCOMPARE(copy->image().cacheKey(), cell.image().cacheKey());
    }

    void outlineDragOperations() {
        // Drags inside the program may copy, move or link; drags to other programs may only copy.
        QCOMPARE(MyOutlineView::draggingSourceOperationMaskForLocal(true),
                 Qt::DropActions(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction));
        QCOMPARE(MyOutlineView::draggingSourceOperationMaskForLocal(false), Qt::DropActions(Qt::CopyAction));
    }

    void listOperations() {
        std::vector<QString> list{QStringLiteral("x"), QStringLiteral("y")};
        // Items go in before the given index, and an index equal to the size appends.
        insertObjectsFromArray(list, std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}, 1);
        QCOMPARE(list, (std::vector<QString>{"x", "a", "b", "y"}));
        QStringList qlist{QStringLiteral("x"), QStringLiteral("y")};
        insertObjectsFromArray(qlist, QStringList{QStringLiteral("a"), QStringLiteral("b")}, 2);
        QCOMPARE(qlist, (QStringList{"x", "y", "a", "b"}));

        const auto node = ZVNode::nodeWithData({{"itemName", platform::ArchiveValue("Lamp")}}, true);
        const auto twin = ZVNode::nodeWithData({{"itemName", platform::ArchiveValue("Lamp")}}, true);
        const std::vector<ZVNode::Ptr> nodes{node};
        // Identity, not equality: a twin node with the same data and a separate int with the same
        // value are not found.
        QVERIFY(containsObjectIdenticalTo(nodes, node));
        QVERIFY(!containsObjectIdenticalTo(nodes, twin));
        int a = 1, b = 1;
        const std::vector<int*> pointers{&a};
        QVERIFY(containsObjectIdenticalTo(pointers, &a));
        QVERIFY(!containsObjectIdenticalTo(pointers, &b));
    }

    void outlineSelection() {
        QStandardItemModel model;
        for (int i = 0; i < 12; ++i)
            model.appendRow(new QStandardItem(QStringLiteral("row %1").arg(i)));
        auto* group = model.item(3);
        group->appendRow(new QStandardItem(QStringLiteral("inside")));
        MyOutlineView outline;
        outline.setModel(&model);
        outline.setSelectionMode(QAbstractItemView::MultiSelection);
        outline.resize(300, 600);

        auto* selection = outline.selectionModel();
        for (int row : {5, 2, 9})
            selection->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Rows come back in model order whatever the order they were selected in, and selectedItem
        // takes the first until a current index is set.
        const QModelIndexList items = allSelectedItems(&outline);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].row(), 2);
        QCOMPARE(items[1].row(), 5);
        QCOMPARE(items[2].row(), 9);
        QCOMPARE(selectedItem(&outline).row(), 2);
        selection->setCurrentIndex(model.index(9, 0), QItemSelectionModel::NoUpdate);
        QCOMPARE(selectedItem(&outline).row(), 9);

        // The group is collapsed: its child is not shown and is skipped.
        const QModelIndex inside = model.index(0, 0, model.index(3, 0));
        // With false the selection is replaced; the child of the collapsed group is skipped,
        // leaving only row 7.
        selectItems(&outline, {inside, model.index(7, 0)}, false);
        QCOMPARE(allSelectedItems(&outline), (QModelIndexList{model.index(7, 0)}));
        outline.expand(model.index(3, 0));
        // After expanding, true adds to the selection, and the child under row 3 comes before row
        // 7.
        selectItems(&outline, {inside}, true);
        QCOMPARE(allSelectedItems(&outline), (QModelIndexList{inside, model.index(7, 0)}));
        // An empty list with false clears everything, and selectedItem then returns an invalid
        // index.
        selectItems(&outline, {}, false);
        QVERIFY(allSelectedItems(&outline).isEmpty());
        QVERIFY(!selectedItem(&outline).isValid());
    }

    void printQuickAndDirtyFitsTheWidth() {
        QStandardItemModel model(60, 8);
        for (int r = 0; r < 60; ++r)
            for (int c = 0; c < 8; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("%1:%2").arg(r).arg(c)));
        QTableView table;
        table.setModel(&model);
        table.resize(200, 150);

        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("table.pdf")));
        // Sixty rows by eight columns go to a PDF; the margins end up at 72 points on both this
        // printer and the shared one, and the view keeps its size.
        QVERIFY(printQuickAndDirty(&table, &printer, false));
        QCOMPARE(printer.pageLayout().margins(QPageLayout::Point), QMarginsF(72, 72, 72, 72));
        QFile pdf(dir.filePath(QStringLiteral("table.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF"));
        QCOMPARE(table.size(), QSize(200, 150)); // the view is left as it was
        QCOMPARE(sharedPrinter().pageLayout().margins(QPageLayout::Point), QMarginsF(72, 72, 72, 72));
    }
};

QTEST_MAIN(CoreFrameWidgetsTest)
#include "tst_coreframewidgets.moc"
