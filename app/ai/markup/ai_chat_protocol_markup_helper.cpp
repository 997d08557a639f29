#include "app/ai/markup/ai_chat_protocol_markup_helper.h"

#include "app/ai/model/ai_text_find.h"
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
    // Cheap pre-checks: each pattern is only worth running when its literal
    // can be there at all.
    QString out = text;
    if (AiTextFind::contains(out, QLatin1String("<!--"))) {
        out = p.htmlCommentClosed.removeAll(out);
        out = p.htmlCommentOpenTail.removeAll(out);
    }
    // A hyphen first: no other character folds to one, and the search for
    // it is far cheaper than the case-blind one.
    if (out.contains(QLatin1Char('-')) && AiTextFind::containsIgnoringCase(out, QLatin1String("orvane-cursor-")))
        out = p.orvaneCursorLine.removeAll(out);
    return out;
}

} // namespace orvane
