/*
 * Turns a sent prompt into styled runs by giving the text field a controller of its own. The
 * controller holds the text and a lookup from attachment name to preview source, and passes both
 * to AiComposerMentionPills when the runs are asked for.
 */
#include "app/ai/composer_bar/ai_composer_mention_rich_text.h"

#include "app/remote/chat_attachment_mime.h"

namespace orvane {
namespace {

class MentionRichTextController final : public OrvaneTextController {
public:
    MentionRichTextController(const QString &text, std::optional<AiComposerAttachmentLookup> lookup)
        : OrvaneTextController(text), m_lookup(std::move(lookup))
    {
    }

    StyledTextSpans buildTextSpan(const QWidget *context, const SpanStyle &base, bool) const override
    {
        // A pill's tap opens the preview over the text's window.
        return AiComposerMentionPills::buildSpans(m_lookup, base, const_cast<QWidget *>(context), text());
    }

private:
    std::optional<AiComposerAttachmentLookup> m_lookup;
};

} // namespace

AiComposerMentionRichText::AiComposerMentionRichText(const QString &text, const TextStyleSpec &style,
                                                     const QList<MessageAttachmentModel> &attachments,
                                                     Qt::Alignment textAlign, QWidget *parent)
    : OrvaneTextField(new MentionRichTextController(text, attachmentLookup(attachments)), parent)
{
    // The controller was made with a bare new in the initializer list; parenting it ties its life
    // to this widget.
    controller()->setParent(this);
    FieldDecoration collapsed;
    collapsed.collapsed = true;
    collapsed.contentPadding = QMarginsF();
    setDecoration(collapsed);
    setTextStyle(style);
    setTextAlign(textAlign);
    setReadOnly(true).setShowCursor(false).setAutofocus(false).setMaxLines(std::nullopt).setRoundedSelection(true);
}

QString AiComposerMentionRichText::text() const { return controller()->text(); }

StyledTextSpans AiComposerMentionRichText::spans() const
{
    // A default base style, so the text style given to the constructor is not passed into these
    // runs.
    SpanStyle base;
    return controller()->buildTextSpan(this, base, false);
}

std::optional<AiComposerAttachmentLookup> AiComposerMentionRichText::attachmentLookup(
    const QList<MessageAttachmentModel> &attachments)
{
    if (attachments.isEmpty())
        return std::nullopt;
    // The list is captured by value, since the lookup lives on in the controller after the
    // argument is gone.
    return [attachments](const QString &fileName) -> std::optional<ChatAttachmentPreviewSource> {
        for (const MessageAttachmentModel &attachment : attachments) {
            // A name match of the wrong type does not end the search: with a text file and then an
            // image both called "shot", the image is found.
            if (attachment.fileName != fileName || !ChatAttachmentMime::isStageableMediaMime(attachment.mimeType))
                continue;
            std::optional<QString> link;
            // An attachment without a storage URL still gives a source, only with no link in it.
            if (!attachment.storageUrl.isEmpty())
                link = attachment.storageUrl;
            return ChatAttachmentPreviewSource{attachment.fileName, attachment.mimeType, std::nullopt, link};
        }
        return std::nullopt;
    };
}

} // namespace orvane
