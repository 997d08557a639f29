#pragma once

#include "app/ai/composer/ai_composer_mention_pills.h"
#include "app/remote/chat_pending_attachment_model.h"
#include "app/ui/orvane_text_controller.h"

#include <QList>

#include <optional>

namespace orvane {

// The composer's text controller: moves of the caret or the selection keep
// out of mention tokens, and the field draws the tokens as pills. Typed
// edits are normalised by AiComposerMentionTextInputFormatter.
class AiComposerMentionTextEditingController : public OrvaneTextController {
    Q_OBJECT
public:
    explicit AiComposerMentionTextEditingController(const QString &text = QString(), QObject *parent = nullptr);

    // Pills of these attachments (stageable media only) open the viewer.
    void setPendingAttachments(const QList<ChatPendingAttachmentModel> &attachments);
    const std::optional<AiComposerAttachmentLookup> &attachmentLookup() const { return m_lookup; }

    // A change of the selection alone is normalised before it is stored.
    void setValue(const TextEditingValue &value) override;
    StyledTextSpans buildTextSpan(const QWidget *context, const SpanStyle &base, bool withComposing) const override;

    // The trigger being typed, unless the caret touches a finished token.
    static std::optional<AiComposerTextRange> _typingExclusionFor(const TextEditingValue &value);

private:
    std::optional<AiComposerAttachmentLookup> m_lookup;
};

// The composer field's only input formatter: typed edits keep tokens whole.
// Compositions and bulk edits (pastes, cuts, replacements from code) pass
// unchanged.
class AiComposerMentionTextInputFormatter {
public:
    static TextEditingValue formatEditUpdate(const TextEditingValue &oldValue, const TextEditingValue &newValue);
    TextEditingValue operator()(const TextEditingValue &oldValue, const TextEditingValue &newValue) const
    {
        return formatEditUpdate(oldValue, newValue);
    }

    // The trigger being typed, while what follows it is not yet a finished token.
    static std::optional<AiComposerTextRange> _typingExclusionFor(const QString &text, int caret);
};

} // namespace orvane
