/*
 * Draws a small rounded label with a signed line count, in the addition or deletion colours of the
 * diff palette.
 */
#include "app/ai/blocks/code_diff_count_badge.h"

namespace orvane {

CodeDiffCountBadge::CodeDiffCountBadge(qint64 count, const CodeDiffPalette &palette, bool addition, QWidget *parent)
    : QLabel(parent), m_count(count), m_addition(addition)
{
    setObjectName(addition ? QStringLiteral("diffAdditions") : QStringLiteral("diffDeletions"));
    setTextFormat(Qt::PlainText);
    setCount(count);
    QFont small = font();
    small.setPixelSize(10);
    small.setWeight(QFont::DemiBold);
    setFont(small);
    setDiffPalette(palette);
}

// Can be called again at any time, as it derives everything from m_addition and the given palette.
// The ink goes into both the style sheet and the WindowText role, so the two agree.
void CodeDiffCountBadge::setDiffPalette(const CodeDiffPalette &palette)
{
    const QColor ink = m_addition ? palette.addition : palette.deletion;
    const QColor ground = m_addition ? palette.addedBackground : palette.removedBackground;
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: 1px 5px; }")
                      .arg(ink.name(QColor::HexArgb), ground.name(QColor::HexArgb)));
    // The parameter hides QWidget::palette(), hence the explicit `this`.
    QPalette colours = this->palette();
    colours.setColor(QPalette::WindowText, ink);
    setPalette(colours);
}

void CodeDiffCountBadge::setCount(qint64 count)
{
    m_count = count;
    // A count of 12 reads "+12" on an addition badge and "-12" on a deletion badge; the count
    // itself carries no sign.
    setText((m_addition ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(count));
}

} // namespace orvane
