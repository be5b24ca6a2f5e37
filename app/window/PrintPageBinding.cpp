#include "PrintPageBinding.h"

#include <memory>

#include "print/TPrintPage.h"
#include "editor/TMainHelper.h"
#include "TMainForm.h"

namespace dravik::app {

TPrintPage* InstallPrintPage(TMainForm& Form, editor::TMainHelper& Helper)
{
    auto* page = new TPrintPage;
    Form.SetPageWidget(TMainForm::pgPrint, page, page->PanelImgPrint(), page->PanelPrintBottom());
    page->FillPrinters();
    auto full = std::make_shared<editor::BitmapPtr>();
    // The page keeps the full-size picture the controller gave last; printing works on a copy.
    QObject::connect(&Helper, &editor::TMainHelper::fullSizeImageReady, page,
                     [full](editor::BitmapPtr image) { *full = std::move(image); });
    QObject::connect(&Helper, &editor::TMainHelper::imageLoaded, page, [full] { full->reset(); });
    page->setImageProvider([full]() -> QImage {
        const editor::BitmapPtr& b = *full;
        if (!b || b->isEmpty())
            return {};
        return QImage(reinterpret_cast<const uchar*>(b->bits()), b->width(), b->height(), int(b->bytesPerLine()),
                      QImage::Format_RGB32)
            .copy();
    });
    return page;
}

} // namespace dravik::app
