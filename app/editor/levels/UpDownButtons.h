#pragma once

#include <QWidget>

class QToolButton;

namespace dravik::app {

// An up-down that is bound to no field: two small arrow buttons and a position in a range. A click
// does not move the position by itself; it reports the arrow and the owner decides what happens
// and writes the position back.
class UpDownButtons : public QWidget {
    Q_OBJECT
public:
    explicit UpDownButtons(QWidget* parent = nullptr);

    int position() const { return FPosition; }
    // Clamped to the range.
    void setPosition(int position);
    int minimum() const { return FMinimum; }
    int maximum() const { return FMaximum; }
    void setRange(int minimum, int maximum);

    QToolButton* upButton() const { return FUp; }
    QToolButton* downButton() const { return FDown; }

    QSize sizeHint() const override;

signals:
    // up is true for the upper arrow. Auto-repeats while an arrow is held.
    void clicked(bool up);

private:
    QToolButton* FUp;
    QToolButton* FDown;
    int FPosition = 0;
    int FMinimum = 0;
    int FMaximum = 100;
};

} // namespace dravik::app
