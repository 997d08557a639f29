#pragma once

#include "app/ai/composer_bar/ai_composer_chip_pill_widget.h"
#include "app/ai/model/ai_composer_chip.h"
#include "app/remote/chat_pending_attachment_model.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace orvane {

// The pills at the top of the composer's input box: the context chips, then
// the pending attachments, each removable, wrapping onto further lines. With
// nothing to show it takes no space.
class AiComposerContextChipsRowWidget : public QWidget {
    Q_OBJECT
public:
    AiComposerContextChipsRowWidget(std::function<void(const QString &chipId)> onRemoveChip,
                                    std::function<void(const QString &attachmentId)> onRemoveAttachment,
                                    QWidget *parent = nullptr);

    void setItems(const QList<AiComposerContextChip> &chips, const QList<ChatPendingAttachmentModel> &attachments);
    const QList<AiComposerChipPillWidget *> &pills() const { return m_pills; }

    // The chip pill's hover text: the path (or label), shortened when absolute.
    static QString chipTooltip(const AiComposerContextChip &chip);
    // An attachment's pill: icon by type, its name, the attachment colours and,
    // when it can be previewed, a tap that opens the viewer over `context`.
    static AiComposerChipPillOptions attachmentPill(QWidget *context, const ChatPendingAttachmentModel &attachment);
    static QString attachmentIcon(const QString &mimeType);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the pills in `width` and answers the height they need.
    int placePills(int width, bool apply) const;

    std::function<void(const QString &)> m_onRemoveChip;
    std::function<void(const QString &)> m_onRemoveAttachment;
    QList<AiComposerContextChip> m_chips;
    QList<ChatPendingAttachmentModel> m_attachments;
    QList<AiComposerChipPillWidget *> m_pills;
};

} // namespace orvane
