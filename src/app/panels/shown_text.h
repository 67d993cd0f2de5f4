#pragma once
// Outside text (a page's name, an image's source, a font family) as the side panels show it: plain text
// on one line, cut before it is measured or shown, since an agent's name or a data: URL source may be
// megabytes long.

#include <QString>

#include <algorithm>
#include <string_view>

namespace olvik::panels {

// The first `limit` UTF-16 units of `text` (never half a surrogate pair), line breaks as spaces.
inline QString shown_text(std::string_view text, qsizetype limit = 256) {
    // A UTF-16 unit takes at most 3 UTF-8 bytes (a pair takes 4 for 2 units).
    const std::size_t bytes = std::min(text.size(), std::size_t(limit) * 3);
    QString shown = QString::fromUtf8(text.data(), qsizetype(bytes)).left(limit);
    if (!shown.isEmpty() && shown.back().isHighSurrogate()) shown.chop(1);
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return shown;
}

}  // namespace olvik::panels
