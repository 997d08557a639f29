#include "app/ai/blocks/code_diff_count_badge.h"

namespace orvane {

CodeDiffCountBadge::CodeDiffCountBadge(qint64 count, const CodeDiffPalette &palette, bool addition, QWidget *parent)
    : QLabel(parent), m_count(count), m_addition(addition)
{
    setObjectName(addition ? QStringLiteral("diffAdditions") : QStringLiteral("diffDeletions"));
    setTextFormat(Qt::PlainText);
    setText((addition ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(count));
    QFont small = font();
    small.setPixelSize(11);
    small.setWeight(QFont::DemiBold);
    setFont(small);
    QPalette colours = this->palette();
    colours.setColor(QPalette::WindowText, addition ? palette.addition : palette.deletion);
    setPalette(colours);
}

} // namespace orvane
