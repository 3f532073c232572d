// The outline of the asset window. Its only change from Qt's tree view is the operations a
// drag offers: everything inside the program, only copying to another program.
//
// As with the desktop's outline, the view never deletes the dragged rows itself: the model
// that accepts a drop inside the program moves its nodes there (out of the old parent, the
// same objects into the new one), and a drop into another program leaves the rows in place.
#pragma once

#include <QTreeView>

class MyOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit MyOutlineView(QWidget* parent = nullptr);

    static Qt::DropActions draggingSourceOperationMaskForLocal(bool isLocal);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
