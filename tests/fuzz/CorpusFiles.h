#pragma once

// The kept inputs of one fuzz target (tests/fuzz/corpus/<target>/), for the unit tests to replay.

#include <cstdint>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfoList>

namespace dravik::fuzz {

inline QFileInfoList corpus(const char* target)
{
    return QDir(QStringLiteral(DRAVIK_SOURCE_DIR "/tests/fuzz/corpus/") + QLatin1String(target))
        .entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
}

inline QByteArray contents(const QFileInfo& f)
{
    QFile file(f.absoluteFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline const uint8_t* bytes(const QByteArray& b)
{
    return reinterpret_cast<const uint8_t*>(b.constData());
}

} // namespace dravik::fuzz
