#include "coreframe/ui/myoutlineview.h"

#include <QDrag>
#include <QMimeData>

MyOutlineView::MyOutlineView(QWidget* parent) : QTreeView(parent) {}

Qt::DropActions MyOutlineView::draggingSourceOperationMaskForLocal(bool isLocal) {
    return isLocal ? Qt::DropActions(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) : Qt::CopyAction;
}

void MyOutlineView::startDrag(Qt::DropActions supportedActions) {
    Q_UNUSED(supportedActions);
    if (!model() || !selectionModel())
        return;
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    QMimeData* data = model()->mimeData(rows);
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Qt can not tell at the start whether the drop will land in this program, so every
    // operation is offered; what a target outside asks for is only ever a copy, because the
    // rows are never removed here.
    drag->exec(draggingSourceOperationMaskForLocal(true), Qt::MoveAction);
}
