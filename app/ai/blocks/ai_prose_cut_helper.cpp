#include "app/ai/blocks/ai_prose_cut_helper.h"

namespace orvane {

QString AiProseCutHelper::cut(const QString &text, qsizetype limit)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= limit)
        return trimmed;
    QString kept = trimmed.left(limit);
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    return kept + QStringLiteral("…");
}

} // namespace orvane
