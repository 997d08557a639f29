#include "app/ai/blocks/ai_prose_cut_helper.h"

namespace orvane {

QString AiProseCutHelper::cut(const QString &text, qsizetype limit)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= limit)
        return trimmed;
    QString kept = trimmed.left(limit);
    // A cut between the halves of a surrogate pair would leave half a
    // character, which draws as a box and is not valid text to copy.
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    return kept + QStringLiteral("…");
}

} // namespace orvane
