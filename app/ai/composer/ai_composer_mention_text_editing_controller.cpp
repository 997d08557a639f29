/*
 * Connects the composer field to the mention rules: it draws the text as pills and passes edits
 * and caret moves through the mention formatter. Changes of the text are normalised by the input
 * formatter, while the controller normalises values that leave the text as it was, such as a moved
 * caret. Both exclude the mention being typed, from its trigger to the caret, so that it is not
 * yet treated as a finished token.
 */
#include "app/ai/composer/ai_composer_mention_text_editing_controller.h"

#include "app/remote/chat_attachment_mime.h"

namespace orvane {

AiComposerMentionTextEditingController::AiComposerMentionTextEditingController(const QString &text, QObject *parent)
    : OrvaneTextController(text, parent)
{
}

void AiComposerMentionTextEditingController::setPendingAttachments(const QList<ChatPendingAttachmentModel> &attachments)
{
    // Without attachments the lookup is unset, which the pill code takes as nothing to preview.
    if (attachments.isEmpty()) {
        m_lookup.reset();
        return;
    }
    // The lambda owns a copy of the list, so a later change to the attachments shows up after
    // another call of this method.
    m_lookup = [attachments](const QString &fileName) -> std::optional<ChatAttachmentPreviewSource> {
        for (const ChatPendingAttachmentModel &attachment : attachments) {
            // Name and type must both fit. An attachment of the same name with another kind of
            // type is passed over, and the search goes on to the next one.
            if (attachment.fileName != fileName || !ChatAttachmentMime::isStageableMediaMime(attachment.mimeType))
                continue;
            return ChatAttachmentPreviewSource{attachment.fileName, attachment.mimeType, attachment.localPath,
                                               std::nullopt};
        }
        return std::nullopt;
    };
}

std::optional<AiComposerTextRange> AiComposerMentionTextEditingController::_typingExclusionFor(
    const TextEditingValue &value)
{
    const int caret = value.selection.extentOffset;
    // Whether the caret touches a committed token is worked out first and handed to the detection,
    // so that it can tell a finished mention from one being typed.
    const std::optional<AiComposerSlashTrigger> trigger = AiComposerSlashTrigger::detect(
        caret, value.text, AiComposerSlashTrigger::cursorTouchesCommittedToken(caret, value.text));
    if (!trigger)
        return std::nullopt;
    return AiComposerTextRange{trigger->start, caret};
}

void AiComposerMentionTextEditingController::setValue(const TextEditingValue &value)
{
    if (!AiComposerMentionFormatter::isComposing(value) && value.text == text()) {
        // The base class still holds the previous value at this point, which gives the formatter
        // the old state to compare with. The parameter hides the method of the same name, hence
        // this->.
        OrvaneTextController::setValue(
            AiComposerMentionFormatter::normalizeEdit(_typingExclusionFor(value), value, this->value()));
        return;
    }
    OrvaneTextController::setValue(value);
}

StyledTextSpans AiComposerMentionTextEditingController::buildTextSpan(const QWidget *context, const SpanStyle &base,
                                                                      bool withComposing) const
{
    const TextEditingValue &current = value();
    const std::optional<AiComposerTextRange> exclusion = _typingExclusionFor(current);
    // The pills' tap opens a dialog over the field's window.
    QWidget *window = const_cast<QWidget *>(context);
    const int length = int(current.text.size());
    const TextRange composing = current.composing;
    // Without a valid composing range inside the text, the whole text goes to the pill code in one
    // piece. Otherwise it is cut in three: before, composing and after.
    if (withComposing && composing.start >= 0 && composing.end >= composing.start && composing.end <= length) {
        StyledTextSpans spans;
        // Offsets in the first piece equal those of the full text, so the exclusion is passed on
        // unchanged.
        if (composing.start > 0)
            spans += AiComposerMentionPills::buildSpans(m_lookup, base, window, current.text.left(composing.start),
                                                        exclusion);
        // The composing piece is one underlined run without pills, even if it contains something
        // that looks like a token.
        SpanStyle underlined = base;
        underlined.underline = true;
        spans.append(StyledTextSpan{current.text.mid(composing.start, composing.end - composing.start), underlined, {}});
        if (composing.end < length) {
            std::optional<AiComposerTextRange> shifted;
            // The last piece counts from its own start, so the exclusion moves with it: with
            // composing ending at 5, a range of 8 to 10 becomes 3 to 5. A range that begins before
            // the composing end gets a negative start.
            if (exclusion)
                shifted = AiComposerTextRange{exclusion->start - composing.end, exclusion->end - composing.end};
            spans += AiComposerMentionPills::buildSpans(m_lookup, base, window, current.text.mid(composing.end),
                                                        shifted);
        }
        return spans;
    }
    return AiComposerMentionPills::buildSpans(m_lookup, base, window, current.text, exclusion);
}

std::optional<AiComposerTextRange> AiComposerMentionTextInputFormatter::_typingExclusionFor(const QString &text,
                                                                                           int caret)
{
    const std::optional<AiComposerSlashTrigger> trigger = AiComposerSlashTrigger::detect(caret, text);
    // Here detection comes first, and the trigger with its query is then tested: if together they
    // already look like a committed token, nothing is excluded and the token is normalised as a
    // whole.
    if (!trigger || AiComposerMentionFormatter::looksLikeCommittedMentionToken(trigger->trigger + trigger->query))
        return std::nullopt;
    return AiComposerTextRange{trigger->start, caret};
}

TextEditingValue AiComposerMentionTextInputFormatter::formatEditUpdate(const TextEditingValue &oldValue,
                                                                      const TextEditingValue &newValue)
{
    // Text an input method is still composing, and edits classed as bulk, are passed on untouched;
    // the remaining edits are normalised against the old value.
    if (AiComposerMentionFormatter::isComposing(newValue) || AiComposerMentionFormatter::isBulkEdit(newValue, oldValue))
        return newValue;
    return AiComposerMentionFormatter::normalizeEdit(
        _typingExclusionFor(newValue.text, newValue.selection.extentOffset), newValue, oldValue);
}

} // namespace orvane
