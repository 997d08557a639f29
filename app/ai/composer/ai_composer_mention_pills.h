#pragma once

#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/remote/chat_attachment_preview_source.h"
#include "app/ui/styled_text_span.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// From an attachment's file name to what its preview shows, or none.
using AiComposerAttachmentLookup = std::function<std::optional<ChatAttachmentPreviewSource>(const QString &fileName)>;

// Committed mention tokens drawn as coloured pills: the composer field and
// the read-only prompt text cut their text into plain and pill runs here. A
// pill of a previewable pending attachment opens the attachment viewer.
//
// These are the pill operations of the mention formatter; they live apart
// from its text rules because they need the attachment records and the UI.
class AiComposerMentionPills {
public:
    // Opens the attachment viewer; the composer bar installs it at start-up.
    using ViewerOpener = std::function<void(QWidget *context, const ChatAttachmentPreviewSource &source)>;
    static void setViewerOpener(ViewerOpener opener);
    static bool hasViewerOpener();

    static constexpr double defaultLineHeight = 1.45;
    static constexpr int pillWeight = 600;

    // The runs' texts joined are the text: every offset is kept.
    static StyledTextSpans buildSpans(const std::optional<AiComposerAttachmentLookup> &lookup, const SpanStyle &style,
                                      QWidget *context, const QString &text,
                                      const std::optional<AiComposerTextRange> &excludeRange = std::nullopt);
    static StyledTextSpan _pillSpan(const std::optional<AiComposerAttachmentLookup> &lookup, const SpanStyle &style,
                                    QWidget *context, const QString &tokenText);
    static std::optional<ChatAttachmentPreviewSource> _previewableAttachmentSource(
        const std::optional<AiComposerAttachmentLookup> &lookup, const QString &tokenText);
};

} // namespace orvane
