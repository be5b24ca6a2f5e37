/*
 * Stacks two auto-repeating arrow buttons with no margin or spacing and relays their clicks as
 * clicked(up), while keeping a position that setPosition and setRange hold inside [minimum,
 * maximum]. The buttons never change the position themselves.
 */
#include "editor/levels/UpDownButtons.h"

#include <algorithm>

#include <QToolButton>
#include <QVBoxLayout>

namespace dravik::app {

namespace {

    QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow)
    {
        auto* b = new QToolButton(parent);
        b->setArrowType(arrow);
        b->setAutoRepeat(true);
        // NoFocus keeps keyboard focus where it was when an arrow is clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        return b;
    }

} // namespace

UpDownButtons::UpDownButtons(QWidget* parent)
    : QWidget(parent)
    , FUp(arrowButton(this, Qt::UpArrow))
    , FDown(arrowButton(this, Qt::DownArrow))
{
    FUp->setObjectName(QStringLiteral("Up"));
    FDown->setObjectName(QStringLiteral("Down"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FUp);
    layout->addWidget(FDown);
    connect(FUp, &QToolButton::clicked, this, [this] { emit clicked(true); });
    connect(FDown, &QToolButton::clicked, this, [this] { emit clicked(false); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void UpDownButtons::setPosition(int position) { FPosition = std::clamp(position, FMinimum, FMaximum); }

void UpDownButtons::setRange(int minimum, int maximum)
{
    FMinimum = minimum;
    // A maximum below the minimum is raised to it, so std::clamp never gets an inverted range. For
    // example, setRange(10, 5) gives 10..10 and the position becomes 10.
    FMaximum = std::max(minimum, maximum);
    setPosition(FPosition);
}

QSize UpDownButtons::sizeHint() const
{
    const int h = fontMetrics().height();
    // Integer halving keeps the two arrows equal. For a font height of 13, this gives a width of
    // 15 and a height of 2 * (6 + 3) = 18.
    return { h + 2, 2 * (h / 2 + 3) };
}

} // namespace dravik::app
