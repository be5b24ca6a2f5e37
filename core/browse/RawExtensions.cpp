#include "browse/RawExtensions.h"

namespace dravik::browse {

const QStringList& RawExtensions()
{
    // The first twelve are the long-standing ones; the rest are formats LibRaw opens that current
    // cameras still write (Canon's CR3, every Pentax, Nikon's compacts, Leica, medium format...).
    static const QStringList list = {
        QStringLiteral(".cr2"), QStringLiteral(".raf"), QStringLiteral(".nef"), QStringLiteral(".orf"),
        QStringLiteral(".rw2"), QStringLiteral(".dng"), QStringLiteral(".srw"), QStringLiteral(".arw"),
        QStringLiteral(".crw"), QStringLiteral(".raw"), QStringLiteral(".kdc"), QStringLiteral(".dcr"),
        QStringLiteral(".cr3"), QStringLiteral(".pef"), QStringLiteral(".nrw"), QStringLiteral(".rwl"),
        QStringLiteral(".iiq"), QStringLiteral(".3fr"), QStringLiteral(".erf"), QStringLiteral(".mef"),
        QStringLiteral(".mos"), QStringLiteral(".mrw"), QStringLiteral(".sr2"), QStringLiteral(".srf"),
    };
    return list;
}

bool IsRawFile(const QString& Name)
{
    const qsizetype dot = Name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView ext = QStringView(Name).mid(dot);
    if (ext.size() < 4 || ext.size() > 5)
        return false;
    for (const QString& raw : RawExtensions()) {
        if (ext.compare(raw, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace dravik::browse
