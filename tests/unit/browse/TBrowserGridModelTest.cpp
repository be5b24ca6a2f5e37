/*
 * Tests for the browser grid model and the free functions that work on it. They check
 * CopyImgThumbnails both ways, rebuilding the target from file cells or filling only pictures it
 * lacks, plus the RAW cell count, caption lookup, the missing-picture rule and the flags and tag
 * role of each cell. The helpers build each picture from its width, so a test can tell which
 * source a copied picture came from.
 */
#include <gtest/gtest.h>

#include "browse/TBrowserGridModel.h"

using namespace dravik::browse;
using dravik::imaging::Bitmap32;

namespace {

TCellPicture picture(int w)
{
    auto b = std::make_shared<Bitmap32>(w, 3);
    // The colour mixes in the width, so pictures of different widths differ; width 1 gives the
    // narrow picture that test 3 counts as missing.
    b->fill(0xFF000000u | uint32_t(w));
    return b;
}

TBrowserCell cell(const char* caption, TBrowserCellTag tag, TCellPicture pic = {})
{
    TBrowserCell c;
    c.Caption = QString::fromUtf8(caption);
    c.Tag = tag;
    c.Picture = std::move(pic);
    return c;
}

TEST(TBrowserGridModel, ReloadCopiesOnlyFileCellsInOrder)
{
    TBrowserGridModel src;
    src.SetCells({cell("<..>", ctParent, picture(5)), cell("sub", ctFolderPreviewed, picture(6)),
                  cell("a.cr2", ctFile, picture(7)), cell("bad.cr2", ctNoPhoto, picture(8)), cell("b.cr2", ctFile)});
    TBrowserGridModel dst;
    dst.SetCells({cell("old.cr2", ctFile, picture(9))});
    // With true the target is rebuilt: only ctFile cells are copied, in source order, and they
    // share the source's picture pointer. Parent, folder and no-photo cells are dropped, and the
    // old "old.cr2" is gone.
    CopyImgThumbnails(src, dst, true);
    ASSERT_EQ(dst.Count(), 2);
    EXPECT_EQ(dst.Cell(0).Caption, QStringLiteral("a.cr2"));
    EXPECT_EQ(dst.Cell(0).Picture, src.Cell(2).Picture);
    EXPECT_EQ(dst.Cell(1).Caption, QStringLiteral("b.cr2"));
    EXPECT_FALSE(dst.Cell(1).Picture);
    // The count includes only ctFile cells, so the ctNoPhoto cell "bad.cr2" is not counted.
    EXPECT_EQ(RAWFilesInBrowserCount(src), 2);
    EXPECT_EQ(RAWFilesInBrowserCount(dst), 2);
}

TEST(TBrowserGridModel, RefreshFillsMissingPicturesByCaption)
{
    TBrowserGridModel src;
    src.SetCells({cell("<..>", ctParent, picture(5)), cell("a.cr2", ctFile, picture(10)),
                  cell("b.cr2", ctFile, picture(11)), cell("c.cr2", ctFile, picture(12)), cell("d.cr2", ctFile)});
    TBrowserGridModel dst;
    // a: one index lower in src; c: same index; x: no match; d: match without a picture;
    // b already has its own picture and keeps it.
    dst.SetCells({cell("a.cr2", ctFile), cell("b.cr2", ctFile, picture(3)), cell("x.cr2", ctFile),
                  cell("c.cr2", ctFile), cell("d.cr2", ctFile), cell("A.CR2", ctFile)});
    // With false the target keeps its cells and fills only those without a picture, from the
    // source cell with exactly the same caption.
    CopyImgThumbnails(src, dst, false);
    EXPECT_EQ(dst.Cell(0).Picture, src.Cell(1).Picture);
    EXPECT_EQ(dst.Cell(1).Picture->width(), 3);
    EXPECT_FALSE(dst.Cell(2).Picture);
    EXPECT_EQ(dst.Cell(3).Picture, src.Cell(3).Picture);
    EXPECT_FALSE(dst.Cell(4).Picture);
    EXPECT_FALSE(dst.Cell(5).Picture) << "captions are matched exactly";
}

TEST(TBrowserGridModel, CaptionLookupSelectionAndMissingPictures)
{
    TBrowserGridModel m;
    m.SetCells({cell("<..>", ctParent, picture(5)), cell("IMG_1.CR2", ctFile, picture(1)), cell("x.cr2", ctNoPhoto, picture(4))});
    EXPECT_EQ(m.GetImageIndexByCaption(QStringLiteral("img_1.cr2")), 1);
    EXPECT_EQ(m.GetImageIndexByCaption(QStringLiteral("none")), -1);
    // "IMG_1.CR2" has a picture only 1 pixel wide, so it counts as missing.
    EXPECT_TRUE(TBrowserGridModel::PictureMissing(m.Cell(1))) << "a picture narrower than 2 pixels counts as missing";
    EXPECT_FALSE(TBrowserGridModel::PictureMissing(m.Cell(0)));
    // A ctNoPhoto cell cannot be selected, and TagRole exposes the cell's tag as an int.
    EXPECT_TRUE(m.flags(m.index(1)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(m.flags(m.index(2)) & Qt::ItemIsSelectable);
    EXPECT_EQ(m.data(m.index(2), TBrowserGridModel::TagRole).toInt(), int(ctNoPhoto));
}

} // namespace
