#pragma once

// What the project-file fuzz targets do with one input; the unit tests replay the kept corpus
// through the same functions.

#include <cstddef>
#include <cstdint>

#include <QFile>
#include <QString>

#include "FuzzProblem.h"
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

// Parses the text, writes it out again and reads back what was written: that must give the
// same text once more.
inline Problem exerciseSimploXML(const uint8_t* data, size_t size)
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
    const QString rewritten = again.AsString();
    if (rewritten != written)
        return "the written text reads back differently: '" + written.left(200).toStdString() + "' became '" +
               rewritten.left(200).toStdString() + "'";
    return {};
}

// Stores the bytes as a file at path and opens it as a project file; the first byte picks the
// offset from the end. Whatever opens is read through the accessors and rewritten; what was
// written must open again and hold the same document.
inline Problem exerciseProjectFile(const uint8_t* data, size_t size, const QString& path)
{
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return "cannot write the input to " + path.toStdString();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const int offsetFromEnd = size > 0 ? data[0] % 4 : 0;
    QString stored;
    {
        state::TProjectFile pf;
        pf.SetFileName(path);
        try {
            if (!pf.OpenFile(false, false, offsetFromEnd, false))
                return {};
            pf.ReadString(nullptr, QStringLiteral("DisplayedName"), QString());
            pf.ReadInteger(nullptr, QStringLiteral("IsStandard"), 0);
            pf.ReadDouble(nullptr, QStringLiteral("Gamma"), 1.0);
            pf.ReadBoolean(nullptr, QStringLiteral("HalfSize"), false);
            pf.ReadDateTime(nullptr, QStringLiteral("When"), QDateTime());
            pf.FlushXML(offsetFromEnd != 0);
            stored = pf.XML().AsString();
            pf.CloseFile();
        } catch (const state::ProjectFileError&) {
            return {}; // bad headers and blocks pointing outside the file are expected here
        }
    }
    // What was written must open again, with the same document. The one exception is the file
    // format's own: an empty document is stored as an empty block, which is an invalid header.
    state::TProjectFile again;
    again.SetFileName(path);
    try {
        if (!again.OpenFile(true, false, 0, true))
            return "the rewritten file is gone";
    } catch (const state::ProjectFileError& e) {
        if (stored.isEmpty() && e.reason() == state::ProjectFileError::Reason::InvalidHeader)
            return {};
        return std::string("the rewritten file does not open: ") + e.what();
    }
    if (stored.isEmpty())
        return "an empty document was stored, and the empty block opened";
    if (again.XML().AsString() != stored)
        return "the rewritten file holds another document: '" + stored.left(200).toStdString() + "' became '" +
               again.XML().AsString().left(200).toStdString() + "'";
    return {};
}

} // namespace dravik::fuzz
