#pragma once
// The RAW files of a benchmark's sample folder, in name order.

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "browse/RawExtensions.h"

namespace dravik::bench {

inline QStringList RawSamplesIn(const QString& folder)
{
    QStringList samples;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        if (browse::IsRawFile(fi.fileName()))
            samples << fi.absoluteFilePath();
    }
    return samples;
}

} // namespace dravik::bench
