/*
 * Walks the mention tokens of a text and returns a list of runs, plain text between them and a
 * coloured pill for each token. A pill gets a tap handler if the caller's lookup finds a
 * previewable attachment for it. The handler calls the viewer opener kept in a process-wide slot,
 * which connects this code to the UI without naming the viewer.
 */
#include "app/ai/composer/ai_composer_mention_pills.h"

#include "app/ai/composer/ai_composer_chip_style.h"
#include "app/ui/custom_text_size.h"

#include <QPointer>
#include <QWidget>

namespace orvane {
namespace {

AiComposerMentionPills::ViewerOpener &installedViewerOpener()
{
    static AiComposerMentionPills::ViewerOpener opener;
    return opener;
}

StyledTextSpan plainMentionSpan(const QString &text, const SpanStyle &style)
{
    return StyledTextSpan{text, style, {}};
}

} // namespace

void AiComposerMentionPills::setViewerOpener(ViewerOpener opener)
{
    installedViewerOpener() = std::move(opener);
}

bool AiComposerMentionPills::hasViewerOpener() { return bool(installedViewerOpener()); }

StyledTextSpans AiComposerMentionPills::buildSpans(const std::optional<AiComposerAttachmentLookup> &lookup,
                                                   const SpanStyle &style, QWidget *context, const QString &text,
                                                   const std::optional<AiComposerTextRange> &excludeRange)
{
    // Empty text still gives one empty run, so the style is not lost.
    if (text.isEmpty())
        return {plainMentionSpan(QString(), style)};
    StyledTextSpans spans;
    // Marks the end of what has been emitted, which relies on tokens coming in ascending order
    // without overlap. In a text of length 12 with one token from 3 to 9, the runs cover 0 to 3, 3
    // to 9 and 9 to 12.
    int position = 0;
    for (const AiComposerMentionToken &token : AiComposerMentionFormatter::tokensIn(text, excludeRange)) {
        if (position < token.start)
            spans.append(plainMentionSpan(text.mid(position, token.start - position), style));
        spans.append(_pillSpan(lookup, style, context, token.text));
        position = token.end;
    }
    if (position < text.size())
        spans.append(plainMentionSpan(text.mid(position), style));
    return spans;
}

StyledTextSpan AiComposerMentionPills::_pillSpan(const std::optional<AiComposerAttachmentLookup> &lookup,
                                                 const SpanStyle &style, QWidget *context, const QString &tokenText)
{
    const AiComposerChipColors colors =
        AiComposerChipStyle::colorsFor(AiComposerMentionFormatter::categoryForToken(tokenText));
    SpanStyle pill = style;
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    pill.foreground = QColor::fromRgba(colors.foreground);
    pill.background = QColor::fromRgba(colors.background);
    pill.weight = pillWeight;
    // Size and line height of the surrounding style win; the defaults fill in what it leaves open.
    // Weight and colours are replaced in any case.
    pill.size = style.size.value_or(CustomTextSize::size12(context));
    pill.height = style.height.value_or(defaultLineHeight);
    StyledTextSpan span{tokenText, pill, {}};
    if (const std::optional<ChatAttachmentPreviewSource> source = _previewableAttachmentSource(lookup, tokenText)) {
        // The tap may come after the field is gone: the viewer then has no
        // window to open over and stays shut.
        QPointer<QWidget> guard(context);
        // The handler outlives this call, so it captures its own copy of the source.
        const ChatAttachmentPreviewSource preview = *source;
        span.onTap = [guard, preview] {
            // The opener is looked up at the time of the tap, so one installed after the runs were
            // built is used as well.
            const ViewerOpener &open = installedViewerOpener();
            if (guard && open)
                open(guard.data(), preview);
        };
    }
    return span;
}

std::optional<ChatAttachmentPreviewSource> AiComposerMentionPills::_previewableAttachmentSource(
    const std::optional<AiComposerAttachmentLookup> &lookup, const QString &tokenText)
{
    // Tests both the optional and the function in it, since calling an empty std::function throws.
    if (!lookup || !*lookup || !AiComposerMentionFormatter::isAttachmentToken(tokenText))
        return std::nullopt;
    const std::optional<ChatAttachmentPreviewSource> source =
        (*lookup)(AiComposerMentionFormatter::bodyFromMentionToken(tokenText));
    if (source && source->canPreview())
        return source;
    return std::nullopt;
}

} // namespace orvane
