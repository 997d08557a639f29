#pragma once

#include "app/ai/composer/ai_composer_chip_style.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace orvane {

class OrvaneInkWell;

// What a pill shows and offers.
struct AiComposerChipPillOptions {
    QString icon;
    QString label;
    QString tooltip;
    AiComposerChipColors colors;
    // Present: the pill has a remove button.
    std::function<void()> onRemove;
    // Present: the label is clickable.
    std::function<void()> onTap;
};

// A small rounded pill naming one thing a prompt carries: a context chip or
// an attachment. The label is cut with an ellipsis to keep the pill within
// its maximum width.
class AiComposerChipPillWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxPillWidth = 220;
    // Pending and queued attachments share one pair of colours.
    static AiComposerChipColors attachmentColors() { return {0xFF2C3A52, 0xFFB7CBE8}; }

    explicit AiComposerChipPillWidget(AiComposerChipPillOptions options, QWidget *parent = nullptr);

    QString label() const { return m_options.label; }
    // The label as drawn (cut when too long).
    QString shownLabel() const;
    // None without a remove action / a tap action.
    OrvaneInkWell *removeButton() const { return m_remove; }
    OrvaneInkWell *tapArea() const { return m_tap; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void elideLabel();

    AiComposerChipPillOptions m_options;
    QLabel *m_label = nullptr;
    OrvaneInkWell *m_tap = nullptr;
    OrvaneInkWell *m_remove = nullptr;
    bool m_hovered = false;
    int m_naturalWidth = 0;
};

} // namespace orvane
