#pragma once

#include <QWidget>

#include "browse/TBrowserGridModel.h"

class QPushButton;

namespace dravik::app {

class BrowserImagesView;

// The film strip of the editor page: the toggle PanelHideBottomBrowser over PanelBottomBrowser,
// which holds BrowserImagesBottom, a one-row grid of the files of the folder being edited.
class BrowserFilmStrip : public QWidget {
    Q_OBJECT
public:
    explicit BrowserFilmStrip(QWidget* parent = nullptr);

    browse::TBrowserGridModel& Grid() { return FGrid; }
    BrowserImagesView* View() const { return FView; }
    bool IsStripShown() const;
    // Caption of the photograph in the editor: a click beside any usable cell selects it again.
    void SetEditedCaption(const QString& Caption) { FEditedCaption = Caption; }
    const QString& EditedCaption() const { return FEditedCaption; }
    // Selects the cell with Caption (case ignored) and centres it; false when there is none.
    bool SelectCaption(const QString& Caption, bool Centre);
    // Opens the next (Step > 0) or previous (Step < 0) photograph after the selected one (the
    // edited one when nothing is selected) as a click on it would, skipping cells that are not
    // photographs; false at either end of the strip.
    bool ChooseNeighbour(int Step);

    static constexpr int kStripHeight = 120;

public slots:
    void PanelEditorHideBottomBrowserClick();

signals:
    // A click on a file cell, or Enter on the selected one: open this photograph in the editor.
    void FileChosen(const QString& Caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BrowserImagesBottomClick(const QPoint& Pos);

    browse::TBrowserGridModel FGrid;
    QPushButton* FToggle;
    QWidget* FPanel;
    BrowserImagesView* FView;
    QString FEditedCaption;
};

} // namespace dravik::app
