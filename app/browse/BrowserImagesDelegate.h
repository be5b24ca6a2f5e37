#pragma once

#include <functional>

#include <QStyledItemDelegate>

#include "browse/CellPictures.h"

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
    // The pictures the grid's folder, parent and no-photo cells were given: on a screen of more
    // than one device pixel per widget pixel their twice as large versions are drawn instead. A
    // folder the loader composed on the twice as large picture is drawn as it is; one composed on
    // the plain picture keeps its thumbnails, copied over the large picture's slots.
    void SetCellPictures(const TCellPictures& Pictures) { FPictures = Pictures; }

    static constexpr int kCaptionHeight = 16;
    static constexpr int kBorder = 4;
    static constexpr int kIconSize = 24;

private:
    // The twice as large picture for a cell's picture, or null; Slots: the picture is the folder
    // with thumbnails in its slots.
    const QImage* TwiceOf(int Tag, const imaging::Bitmap32& Picture, bool& Slots) const;

    BrowserImagesView* FView;
    TCellPictures FPictures;
    TMarkOf FMarkOf;
    std::function<void()> FOnMissingPicture;
};

} // namespace dravik::app
