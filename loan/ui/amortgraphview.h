// The loan's graph: the balance, the estimated equity and the principal share of each payment
// over the life of the loan, with the grids and labels the preferences ask for.
#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

namespace quillo {
class LoanDocument;

class AmortGraphView : public QWidget {
    Q_OBJECT
public:
    explicit AmortGraphView(QWidget* parent = nullptr);
    void setController(const LoanDocument* document) {
        controller_ = document;
        update();
    }
    const LoanDocument* controller() const { return controller_; }

    // Draws the graph of document into a surface of width w and height h.
    static void drawGraph(QPainter& p, double w, double h, const LoanDocument* document);
    // The graph as an image of the view's size.
    QImage renderImage() const;
    // Asks for a file and writes the graph as a TIFF (LZW). Answers false when nothing was
    // written; a failed write has been shown to the user.
    bool saveGraph();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const LoanDocument* controller_ = nullptr;
};

} // namespace quillo
