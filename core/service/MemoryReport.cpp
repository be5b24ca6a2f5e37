#include "service/MemoryReport.h"

// ReadMemoryFigures() is each platform's own: MemoryFiguresPosix.cpp, MemoryFiguresWin.cpp.

namespace dravik::service {

std::optional<quint64> ProcFieldBytes(const QByteArray& ProcText, const QByteArray& Key)
{
    qsizetype at = 0;
    while (at < ProcText.size()) {
        qsizetype end = ProcText.indexOf('\n', at);
        if (end < 0)
            end = ProcText.size();
        const QByteArray line = ProcText.mid(at, end - at);
        at = end + 1;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon) != Key)
            continue;
        QByteArray rest = line.mid(colon + 1).trimmed();
        quint64 unit = 1;
        if (rest.endsWith(" kB")) {
            unit = 1024;
            rest.chop(3);
        }
        bool ok = false;
        const quint64 value = rest.trimmed().toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        return value * unit;
    }
    return std::nullopt;
}

QString MemoryReportLine(const MemoryFigures& Figures)
{
    return QStringLiteral("%1 / %2 (%3%) | %4")
        .arg(Figures.AvailablePhysical / 1048576)
        .arg(Figures.TotalPhysical / 1048576)
        .arg(100 - Figures.LoadPercent)
        .arg(Figures.WorkingSet >> 20);
}

} // namespace dravik::service
