#pragma once

#include <QDialog>
#include <QImage>

#include "service/NewsFile.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace dravik::app {

// The news dialog "Новости Zelmar Software"; a QDialog. Title and text are plain text, never rich
// text. When it was shown, closing it stores the item shown and whether the news stay switched on.
class TFormNews : public QDialog {
    Q_OBJECT
public:
    explicit TFormNews(QWidget* Owner);
    ~TFormNews() override;

    // Fills the dialog from a news text and its picture (may be null); true when the item is to be
    // shown: see EvaluateNews.
    bool FillNews(const QString& NewsText, const QImage& Picture);
    // Shows the dialog modally (through ExecModal).
    int showModal();

    int lastShowNewsId() const { return FLastShowNewsId; }
    // The picture as shown (scaled), null when there is none.
    QImage shownPicture() const { return FShownPicture; }

    // Decodes a downloaded picture: at most 2 MB and 4096 × 4096 pixels, alpha kept; null on any
    // failure.
    static QImage DecodePicture(const QByteArray& Data);

private:
    void ButtonURLClick();

    QLabel* FLabelTitle = nullptr;
    QLabel* FImage32 = nullptr;
    QLabel* FLabelTextNews = nullptr;
    QScrollArea* FTextArea = nullptr;
    QCheckBox* FCheckBox = nullptr;
    QPushButton* FButtonURL = nullptr;
    QPushButton* FButtonClose = nullptr;
    QImage FShownPicture;
    int FLastShowNewsId = -1;
    bool FShown = false;
};

} // namespace dravik::app
