#pragma once

// What the project-file fuzz targets do with one input; the unit tests replay the kept corpus
// through the same functions.

#include <cstddef>
#include <cstdint>

#include <QFile>
#include <QString>

#include "state/TProjectFile.h"
#include "state/TSimploXML.h"

namespace dravik::fuzz {

// The input as UTF-16LE code units (an odd last byte is dropped).
inline QString utf16FromBytes(const uint8_t* data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return text;
}

// Parses the text, writes it out again and reads back what was written.
inline void exerciseSimploXML(const uint8_t* data, size_t size)
{
    state::TSimploXML xml;
    xml.LoadFromString(utf16FromBytes(data, size));
    const QString written = xml.AsString();
    state::TSimploXML again;
    again.LoadFromString(written);
    if (state::TElementDocXML* root = again.GetRoot()) {
        // Lookups by any name must be safe on whatever was built.
        root->FindElementAZ(u"parameters");
        root->ElementsByName(root->Name());
    }
}

// Stores the bytes as a file at path and opens it as a project file; the first byte picks the
// offset from the end. Whatever opens is read through the accessors and rewritten.
inline void exerciseProjectFile(const uint8_t* data, size_t size, const QString& path)
{
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const int offsetFromEnd = size > 0 ? data[0] % 4 : 0;
    state::TProjectFile pf;
    pf.SetFileName(path);
    try {
        if (!pf.OpenFile(false, false, offsetFromEnd, false))
            return;
        pf.ReadString(nullptr, QStringLiteral("DisplayedName"), QString());
        pf.ReadInteger(nullptr, QStringLiteral("IsStandard"), 0);
        pf.ReadDouble(nullptr, QStringLiteral("Gamma"), 1.0);
        pf.ReadBoolean(nullptr, QStringLiteral("HalfSize"), false);
        pf.ReadDateTime(nullptr, QStringLiteral("When"), QDateTime());
        pf.FlushXML(offsetFromEnd != 0);
        pf.CloseFile();
        // What was written must open again.
        pf.OpenFile(true, false, 0, true);
    } catch (const state::ProjectFileError&) {
        // Bad headers and blocks pointing outside the file are expected here.
    }
}

} // namespace dravik::fuzz
