#pragma once

#include <functional>

#include <QStyledItemDelegate>

namespace dravik::state {
class TParamsLastUsed;
}

namespace dravik::app {

class BrowserImagesView;

// Draws one cell of a thumbnail grid: the picture fitted into the picture box with a soft
// shadow, the caption under it shortened on the left, and the photograph's state icon.
class BrowserImagesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // What the folder memory knows of a photograph.
    enum TMark { mkNone = 0, mkSettings = 1, mkSaved = 2 };
    using TMarkOf = std::function<TMark(const QString& Caption)>;

    explicit BrowserImagesDelegate(BrowserImagesView* View);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void SetMarkOf(TMarkOf MarkOf) { FMarkOf = std::move(MarkOf); }
    // The marks a folder memory gives: saved before remembered settings.
    static TMarkOf MarksOf(const state::TParamsLastUsed* Memory);
    // Called (once per paint) when a file cell is drawn without a picture.
    void SetOnMissingPicture(std::function<void()> Fn) { FOnMissingPicture = std::move(Fn); }

    static constexpr int kCaptionHeight = 16;
    static constexpr int kBorder = 4;
    static constexpr int kIconSize = 24;

private:
    BrowserImagesView* FView;
    TMarkOf FMarkOf;
    std::function<void()> FOnMissingPicture;
};

} // namespace dravik::app
