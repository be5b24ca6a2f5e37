/*
 * Joins the decoder's last result text with LibRaw's error text, leaving one out when it is empty
 * or already included.
 */
#include "raw/DecoderFailure.h"

namespace dravik::raw {

QString DecoderFailureText(const TPyLibraw& Decoder)
{
    const QString detail = Decoder.LastLibRawErrorText();
    const QString text = Decoder.LastResultStr();
    if (detail.isEmpty() || text.contains(detail))
        return text;
    if (text.isEmpty())
        return detail;
    return QStringLiteral("%1 (%2)").arg(text, detail);
}

} // namespace dravik::raw
