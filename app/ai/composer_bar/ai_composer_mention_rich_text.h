#pragma once

#include "app/ai/composer/ai_composer_mention_pills.h"
#include "app/remote/message_attachment_model.h"
#include "app/ui/orvane_text_field.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// A sent prompt, read-only and selectable, with its "@" and "/" mention
// tokens drawn as coloured pills; a token naming a stored image or video
// attachment opens its preview. Everything else shows as plain text.
class AiComposerMentionRichText : public OrvaneTextField {
    Q_OBJECT
public:
    AiComposerMentionRichText(const QString &text, const TextStyleSpec &style,
                              const QList<MessageAttachmentModel> &attachments, Qt::Alignment textAlign = Qt::AlignLeft,
                              QWidget *parent = nullptr);

    QString text() const;
    // The runs drawn over the text: plain runs and mention pills.
    StyledTextSpans spans() const;

    // From a token's body to the first stored media attachment of that exact
    // name; none when there are no attachments.
    static std::optional<AiComposerAttachmentLookup> attachmentLookup(const QList<MessageAttachmentModel> &attachments);
};

} // namespace orvane
