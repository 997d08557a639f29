#include "app/ai/markup/ai_chat_protocol_markup_helper.h"

#include "app/ai/model/ai_text_pattern.h"

namespace orvane {
namespace {

struct ProtocolPatterns {
    AiTextPattern htmlCommentClosed{QStringLiteral("<!--[\\s\\S]*?-->")};
    AiTextPattern htmlCommentOpenTail{QStringLiteral("<!--[\\s\\S]*$")};
    AiTextPattern orvaneCursorLine{QStringLiteral("^.*orvane-cursor-[a-z0-9-]+.*$"),
                                   AiTextPattern::MultiLine | AiTextPattern::CaseInsensitive};
};

const ProtocolPatterns &protocolPatterns()
{
    static const ProtocolPatterns patterns;
    return patterns;
}

} // namespace

QString AiChatProtocolMarkupHelper::strip(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto &p = protocolPatterns();
    QString out = p.htmlCommentClosed.removeAll(text);
    out = p.htmlCommentOpenTail.removeAll(out);
    // Cheap pre-check: the line pattern is only worth running when a marker
    // name can be there at all.
    if (out.contains(QLatin1String("orvane-cursor-"), Qt::CaseInsensitive))
        out = p.orvaneCursorLine.removeAll(out);
    return out;
}

} // namespace orvane
