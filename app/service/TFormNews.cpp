/*
 * Shows one news item in a modal dialog: a title, an optional scaled picture, scrollable plain
 * text, a checkbox and a button for the item's page. The caller decodes the picture with
 * DecodePicture and calls FillNews, which returns false when EvaluateNews yields no item.
 * Otherwise the caller goes on to showModal. FLastShowNewsId starts as the stored LastShownNewsId
 * and becomes the item's Id once filled. The destructor stores that id and the checkbox state only
 * if showModal was called.
 */
#include "service/TFormNews.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "service/DialogParts.h"
#include "service/ModalDialogs.h"
#include "service/ServiceAddresses.h"
#include "service/ServiceSchedule.h"
#include "service/ServiceText.h"

namespace dravik::app {

namespace {

// The least dialog width, and also the most the URL button may take.
constexpr int kWidth = 520;
// The most height a picture is scaled to; a smaller height can result when the width limits it
// first.
constexpr int kPictureHeight = 194;
constexpr int kMinTextHeight = 128;
constexpr int kMaxTextHeight = 320;
// The largest width or height, in pixels, that DecodePicture accepts before it reads any pixels.
constexpr int kMaxPictureSide = 4096;

} // namespace

TFormNews::TFormNews(QWidget* Owner) : QDialog(Owner), FLastShowNewsId(service::LastShownNewsId())
{
    setObjectName(QStringLiteral("FormNews"));
    setWindowTitle(QStringLiteral("Новости Zelmar Software"));
    setModal(true);

    QLabel* titleIcon = IconLabel(this, QStyle::SP_MessageBoxInformation, 32);
    FLabelTitle = new QLabel(this);
    FLabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    FLabelTitle->setTextFormat(Qt::PlainText);
    FLabelTitle->setWordWrap(true);
    MakeHeadline(FLabelTitle, 1.3);

    FImage32 = new QLabel(this);
    FImage32->setObjectName(QStringLiteral("Image32"));
    FImage32->setAlignment(Qt::AlignCenter);
    FImage32->hide();

    // This label is created without a parent; setWidget below gives it to the scroll area.
    FLabelTextNews = new QLabel;
    FLabelTextNews->setObjectName(QStringLiteral("LabelTextNews"));
    FLabelTextNews->setTextFormat(Qt::PlainText);
    FLabelTextNews->setWordWrap(true);
    FLabelTextNews->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FLabelTextNews->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FTextArea = new QScrollArea(this);
    FTextArea->setWidget(FLabelTextNews);
    FTextArea->setWidgetResizable(true);
    FTextArea->setFrameShape(QFrame::NoFrame);
    FTextArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FTextArea->setMinimumHeight(kMinTextHeight);

    FCheckBox = new QCheckBox(QStringLiteral("Следить за новыми продуктами и акциями"), this);
    FCheckBox->setObjectName(QStringLiteral("CheckBox"));
    // Checked by default, so a dialog closed without touching the box stores true.
    FCheckBox->setChecked(true);
    FButtonURL = new QPushButton(this);
    FButtonURL->setObjectName(QStringLiteral("ButtonURL"));
    FButtonURL->setDefault(true);
    FButtonClose = new QPushButton(QStringLiteral("Закрыть"), this);
    FButtonClose->setObjectName(QStringLiteral("ButtonClose"));

    auto* title = new QHBoxLayout;
    title->addWidget(titleIcon);
    title->addWidget(FLabelTitle, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(FCheckBox, 1);
    bottom->addWidget(FButtonURL);
    bottom->addWidget(FButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addWidget(FImage32);
    layout->addWidget(FTextArea, 1);
    layout->addLayout(bottom);

    connect(FButtonURL, &QPushButton::clicked, this, &TFormNews::ButtonURLClick);
    connect(FButtonClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFormNews::~TFormNews()
{
    // Only a dialog the user saw records anything; one that was built and dropped changes nothing.
    if (FShown)
        service::StoreNewsDialogResult(FLastShowNewsId, FCheckBox->isChecked());
}

QImage TFormNews::DecodePicture(const QByteArray& Data)
{
    // Bodies under 2 bytes or over kMaxPictureBytes are refused before the decoder sees them.
    if (Data.size() < 2 || Data.size() > service::kMaxPictureBytes)
        return {};
    QBuffer buffer;
    buffer.setData(Data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // size() reads only the header, so an image of, for example, 5000 × 3000 is refused before its
    // pixels are allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    // Converted to one format that keeps alpha, whatever format the file had.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool TFormNews::FillNews(const QString& NewsText, const QImage& Picture)
{
    const std::optional<service::NewsItem> item = service::EvaluateNews(NewsText, FLastShowNewsId);
    if (!item)
        return false;
    FLabelTitle->setText(item->Title);
    // The bottom row decides the width: at least kWidth, wider when the caption needs it.
    FButtonURL->setText(item->ButtonCaption);
    // The width is the caption's text advance plus 72 px, capped at kWidth: a caption 180 px wide
    // gives a 252 px button.
    FButtonURL->setFixedWidth(qMin(FButtonURL->fontMetrics().horizontalAdvance(item->ButtonCaption) + 72, kWidth));
    const QMargins margins = layout()->contentsMargins();
    // The layout's minimum width includes the fixed button width, so a wide bottom row makes the
    // dialog wider than kWidth.
    const int dialogWidth = qMax(kWidth, layout()->minimumSize().width());
    if (!Picture.isNull()) {
        const int areaWidth = dialogWidth - margins.left() - margins.right();
        // The picture fits the area inside the margins at most kPictureHeight high. With 12 px
        // margins the area is 496 px wide, and 1000 × 500 becomes 388 × 194, limited by height.
        FShownPicture = Picture.scaled(areaWidth, kPictureHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        FImage32->setPixmap(QPixmap::fromImage(FShownPicture));
        FImage32->setFixedHeight(FShownPicture.height());
        FImage32->show();
    }
    FLabelTextNews->setText(item->Text);
    // The text area grows no taller than kMaxTextHeight; longer text scrolls.
    FTextArea->setMaximumHeight(kMaxTextHeight);
    // From here on ButtonURLClick and the destructor use the shown item's id rather than the
    // stored one.
    FLastShowNewsId = item->Id;

    // The width is fixed first so that adjustSize works out the wrapped labels' height at that
    // width. The item's AddWidth and AddHeight are then added on top: 520 × 400 with 0 and 20
    // becomes 520 × 420.
    setFixedWidth(dialogWidth);
    adjustSize();
    const QSize base = size();
    setFixedSize(base.width() + item->AddWidth, base.height() + item->AddHeight);
    return true;
}

int TFormNews::showModal()
{
    // Set before the modal loop, so the destructor records the result however the dialog is
    // closed.
    FShown = true;
    return ExecModal(*this);
}

void TFormNews::ButtonURLClick()
{
    // -1 is the value before any item was filled; no page is opened then.
    if (FLastShowNewsId == -1)
        return;
    OpenServicePage(service::ServiceAddresses::NewsItemPage(FLastShowNewsId));
}

} // namespace dravik::app
