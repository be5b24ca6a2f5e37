#pragma once

namespace dravik::browse {

// The kind of a thumbnail-grid cell, kept as the cell's integer tag.
enum TBrowserCellTag : int {
    ctNoPhoto = -1,        // a RAW file whose thumbnail could not be read
    ctParent = 1,          // the parent folder, caption "<..>"
    ctFolder = 2,          // a sub-folder whose folder picture is not made yet
    ctFile = 3,            // a RAW file; the caption is its name
    ctFolderPreviewed = 4, // a sub-folder showing its folder picture
};

} // namespace dravik::browse
