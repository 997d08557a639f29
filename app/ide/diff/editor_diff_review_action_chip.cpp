/*
 * Draws a rounded text button whose enabled state follows from whether it has an action. The
 * colours are stored at full strength, and the two shown-colour methods fade them at paint time
 * while the chip is disabled. Mouse and keyboard presses both end in the clicked signal, which
 * runs the action.
 */
#include "app/ide/diff/editor_diff_review_action_chip.h"

#include "app/ai/blocks/code_diff_palette.h"
#include "app/ui/orvane_focus_ring.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

EditorDiffReviewActionChip::EditorDiffReviewActionChip(const QString &label, QColor textColour, QColor background,
                                                       QWidget *parent)
    : QAbstractButton(parent), m_text(textColour), m_background(background)
{
    setText(label);
    QFont small = font();
    small.setPixelSize(10);
    small.setWeight(QFont::DemiBold);
    setFont(small);
    setCursor(Qt::PointingHandCursor);
    // No action is set yet, so the chip starts disabled until setAction() receives one.
    setEnabled(false);
    OrvaneFocusRing::track();
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may remove the bar: it runs from a copy.
        const std::function<void()> action = m_action;
        if (action)
            action();
    });
}

void EditorDiffReviewActionChip::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    // An empty function turns into false here, so passing none also takes back an earlier action.
    setEnabled(bool(m_action));
    update();
}

void EditorDiffReviewActionChip::setColours(QColor textColour, QColor background)
{
    m_text = textColour;
    m_background = background;
    update();
}

QColor EditorDiffReviewActionChip::shownTextColour() const
{
    // Derived on each call, so m_text keeps its full strength and returns unchanged when the chip
    // is enabled again.
    return isEnabled() ? m_text : CodeDiffPalette::faded(m_text, 0.5);
}

QColor EditorDiffReviewActionChip::shownBackground() const
{
    return isEnabled() ? m_background : CodeDiffPalette::faded(m_background, 0.4);
}

QSize EditorDiffReviewActionChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A label 60 wide in a font 12 high gives a chip of 80 by 20.
    return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 8};
}

void EditorDiffReviewActionChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(box, shownBackground());
    painter.setPen(shownTextColour());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    // Reached with Tab, the chip shows where the keyboard is.
    OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()), 6);
}

void EditorDiffReviewActionChip::keyPressEvent(QKeyEvent *event)
{
    // Keys that the helper does not handle must reach the base class, which implements the press
    // with Space.
    if (!OrvaneFocusRing::pressOnKey(event, [this] { click(); }))
        QAbstractButton::keyPressEvent(event);
}

} // namespace orvane
