#pragma once

#include <QListView>

#include "browse/TThreadPreview.h"

namespace dravik::app {

class BrowserImagesDelegate;

// The thumbnail grid (BrowserImages) or the one-row film strip (BrowserImagesBottom): a list
// view in icon mode over a TBrowserGridModel, cells drawn by BrowserImagesDelegate.
class BrowserImagesView : public QListView, public browse::IThumbGridView {
    Q_OBJECT
public:
    explicit BrowserImagesView(bool FilmStrip, QWidget* parent = nullptr);

    // Size of a cell's picture area plus border; the caption goes below it.
    void SetCellSize(int Width, int Height);
    int CellWidth() const { return FCellWidth; }
    int CellHeight() const { return FCellHeight; }
    void SetHorzSpacing(int Spacing);
    int HorzSpacing() const { return FHorzSpacing; }
    // Spreads the columns over the width (browser grid only).
    void SpreadGridColumns();

    BrowserImagesDelegate* Delegate() const { return FDelegate; }
    browse::TBrowserGridModel* GridModel() const;
    int CurrentRow() const;
    void SelectRow(int Row, bool Scroll);
    // Scrolls the strip so that the cell's centre is at the middle of the visible width.
    void CentreOnRow(int Row);

    // IThumbGridView
    int FirstVisibleCell() const override;
    // The picture box in device pixels, so thumbnails are made at the screen's resolution.
    int ThumbWidth() const override;
    int ThumbHeight() const override;
    double DevicePixelRatio() const override { return devicePixelRatioF(); }

signals:
    void MouseLeft();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateGrid();

    bool FFilmStrip;
    int FCellWidth = 147;
    int FCellHeight = 110;
    int FHorzSpacing = 0;
    BrowserImagesDelegate* FDelegate = nullptr;
};

} // namespace dravik::app
