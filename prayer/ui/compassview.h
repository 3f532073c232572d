// CompassView: the qibla picture, a compass rose with north up and a needle pointing at the
// direction of Mecca, drawn as vectors so that it stays crisp at any size and resolution.
#pragma once

#include <QWidget>

namespace salatrix {

class CompassView : public QWidget {
    Q_OBJECT
public:
    explicit CompassView(QWidget* parent = nullptr);

    double direction() const { return direction_; }
    // Degrees clockwise from true north.
    void setDirection(double degrees);

    QSize sizeHint() const override { return {120, 120}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double direction_ = 0;
};

} // namespace salatrix
