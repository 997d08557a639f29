/*
 * Keeps a row of removable pills in step with two lists, the context chips and the pending
 * attachments. setItems throws the old pills away and builds new ones, whose remove callbacks only
 * pass the item's id to the owner; the pill goes when the owner calls setItems with a shorter
 * list. One pass, placePills, both measures and places, so the height promised to the parent
 * layout matches where the pills end up.
 */
#include "app/ai/composer_bar/ai_composer_context_chips_row_widget.h"

#include "app/ai/composer/ai_composer_chip_style.h"
#include "app/ai/composer_bar/ai_composer_chip_pill_widget.h"
#include "app/ai/composer_bar/chat_attachment_image_viewer_widget.h"
#include "app/ai/markup/ai_path_display_helper.h"
#include "app/core/spawn.h"
#include "app/remote/chat_attachment_mime.h"

#include <QPointer>

#include <algorithm>

namespace orvane {
namespace {

constexpr int kPillGap = 6;
constexpr int kRowInset = 8;

} // namespace

AiComposerContextChipsRowWidget::AiComposerContextChipsRowWidget(
    std::function<void(const QString &chipId)> onRemoveChip,
    std::function<void(const QString &attachmentId)> onRemoveAttachment, QWidget *parent)
    : QWidget(parent), m_onRemoveChip(std::move(onRemoveChip)), m_onRemoveAttachment(std::move(onRemoveAttachment))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // setItems returns early when both lists equal the stored ones, and those start empty, so a
    // first call with nothing to show would not hide the row. It has to start hidden.
    hide();
}

QString AiComposerContextChipsRowWidget::chipTooltip(const AiComposerContextChip &chip)
{
    const QString raw = chip.path && !chip.path->isEmpty() ? *chip.path : chip.label;
    return AiPathDisplayHelper::looksLikeAbsolutePath(raw) ? AiPathDisplayHelper::forChat(raw) : raw;
}

AiComposerChipPillOptions AiComposerContextChipsRowWidget::attachmentPill(QWidget *context,
                                                                          const ChatPendingAttachmentModel &attachment)
{
    AiComposerChipPillOptions options{attachmentIcon(attachment.mimeType), attachment.fileName, attachment.fileName,
                                      AiComposerChipPillWidget::attachmentColors(), {}, {}};
    const ChatAttachmentPreviewSource source{attachment.fileName, attachment.mimeType, attachment.localPath, {}};
    if (source.canPreview()) {
        // The tap may come after the context widget is gone, hence the QPointer; the source is
        // copied because the local ends with this call.
        QPointer<QWidget> owner(context);
        options.onTap = [owner, source] {
            if (owner)
                spawn(ChatAttachmentImageViewerWidget::showIfPreviewable(owner, source),
                      QStringLiteral("ChatAttachmentImageViewerWidget.showIfPreviewable"));
        };
    }
    return options;
}

QString AiComposerContextChipsRowWidget::attachmentIcon(const QString &mimeType)
{
    if (ChatAttachmentMime::isImageMime(mimeType))
        return QStringLiteral("image");
    if (ChatAttachmentMime::isVideoMime(mimeType))
        return QStringLiteral("videocam");
    return QStringLiteral("attach_file");
}

void AiComposerContextChipsRowWidget::setItems(const QList<AiComposerContextChip> &chips,
                                               const QList<ChatPendingAttachmentModel> &attachments)
{
    if (chips == m_chips && attachments == m_attachments)
        return;
    m_chips = chips;
    m_attachments = attachments;
    qDeleteAll(m_pills);
    m_pills.clear();
    for (const AiComposerContextChip &chip : chips) {
        const QString id = chip.id;
        AiComposerChipPillOptions options{chip.icon(), chip.displayLabel(), chipTooltip(chip),
                                          AiComposerChipStyle::colorsFor(chip.category), {}, {}};
        options.onRemove = [this, id] {
            if (m_onRemoveChip)
                m_onRemoveChip(id);
        };
        m_pills << new AiComposerChipPillWidget(std::move(options), this);
    }
    for (const ChatPendingAttachmentModel &attachment : attachments) {
        const QString id = attachment.id;
        AiComposerChipPillOptions options = attachmentPill(this, attachment);
        options.onRemove = [this, id] {
            if (m_onRemoveAttachment)
                m_onRemoveAttachment(id);
        };
        m_pills << new AiComposerChipPillWidget(std::move(options), this);
    }
    // Children added to a parent that is already visible stay hidden until they are shown.
    for (AiComposerChipPillWidget *pill : m_pills)
        pill->show();
    setVisible(!m_pills.isEmpty());
    // A resize event comes only when the size changes, and new pills may need the same size as the
    // old ones, so they are placed here too.
    placePills(width(), true);
    updateGeometry();
}

// Fills lines from left to right. At width 200 the right edge is 192: two pills of 100 and 90,
// both 24 high, would start at x 8 and 114, but 114 + 90 = 204 is too far. The second moves to x
// 8, y 8 + 24 + 6 = 38, and the result is 62, with no inset below the last line.
int AiComposerContextChipsRowWidget::placePills(int width, bool apply) const
{
    if (m_pills.isEmpty())
        return 0;
    // Leaves a pill at least one pixel, so that a width of 0 gives no negative sizes.
    const int right = std::max(kRowInset + 1, width - kRowInset);
    int x = kRowInset;
    int y = kRowInset;
    int lineHeight = 0;
    for (AiComposerChipPillWidget *pill : m_pills) {
        const QSize hint = pill->sizeHint();
        const int w = std::min(hint.width(), right - kRowInset);
        if (x > kRowInset && x + w > right) {
            x = kRowInset;
            y += lineHeight + kPillGap;
            lineHeight = 0;
        }
        if (apply)
            pill->setGeometry(x, y, w, hint.height());
        x += w + kPillGap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight;
}

int AiComposerContextChipsRowWidget::heightForWidth(int width) const { return placePills(width, false); }

QSize AiComposerContextChipsRowWidget::sizeHint() const
{
    // Before the first layout the width can be very small, which would stack the pills one per
    // line and ask for too much height.
    const int w = std::max(width(), 200);
    return QSize(w, heightForWidth(w));
}

void AiComposerContextChipsRowWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePills(width(), true);
}

} // namespace orvane
