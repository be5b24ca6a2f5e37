#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include "output/Image24.h"

namespace dravik::output::testing {

// A deterministic picture with smooth gradients and fine detail, so JPEG sizes react to quality.
inline Image24 makeTestImage(int w, int h, uint32_t seed = 1)
{
    Image24 img;
    img.resize(w, h);
    uint32_t s = seed;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.row(y);
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            const int noise = int((s >> 24) & 0x1F) - 16;
            row[3 * x + 0] = uint8_t(std::clamp(x * 255 / std::max(1, w - 1) + noise, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(y * 255 / std::max(1, h - 1) + noise, 0, 255));
            row[3 * x + 2] = uint8_t(((x / 8 + y / 8) % 2) ? 200 : 40);
        }
    }
    return img;
}

inline QString exiftoolPath() { return QStandardPaths::findExecutable(QStringLiteral("exiftool")); }

// exiftool's numeric (-n) view of a file's tags, or an empty object when it could not run.
inline QJsonObject exiftoolTags(const QString& file)
{
    QProcess p;
    p.start(exiftoolPath(), {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-G1"), file});
    if (!p.waitForFinished(30000))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    return doc.isArray() && !doc.array().isEmpty() ? doc.array().at(0).toObject() : QJsonObject{};
}

} // namespace dravik::output::testing
