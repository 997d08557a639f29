#include "app/ai/blocks/ai_chat_styled_prose_widget.h"

#include "app/ai/blocks/ai_code_block_box.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_rich_text_view.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {
namespace {

constexpr double kStyledProseCodeScale = 0.92;
constexpr int kStyledProseSpacing = 10;
const QRgb kStyledProseCodeBackground = 0xFF11121A;

const QRegularExpression &styledProseFence()
{
    static const QRegularExpression pattern(QStringLiteral("```\\w*\\n?([\\s\\S]*?)```"));
    return pattern;
}

const QRegularExpression &styledProseInlineCode()
{
    static const QRegularExpression pattern(QStringLiteral("`([^`\\n]+)`"));
    return pattern;
}

double styledProseBaseSize(const TextStyleSpec &style) { return style.size > 0 ? style.size : 13.0; }

} // namespace

AiChatStyledProseWidget::AiChatStyledProseWidget(const QString &text, const TextStyleSpec &style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kStyledProseSpacing);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const auto addProse = [&](const QString &stretch) {
        if (!stretch.trimmed().isEmpty())
            m_pieces << _proseRichText(stretch);
    };
    qsizetype from = 0;
    for (auto it = styledProseFence().globalMatch(trimmed); it.hasNext();) {
        const QRegularExpressionMatch block = it.next();
        addProse(trimmed.mid(from, block.capturedStart() - from));
        const QString body = block.captured(1).trimmed();
        if (!body.isEmpty())
            m_pieces << _codeBlock(body);
        from = block.capturedEnd();
    }
    addProse(trimmed.mid(from));
    for (QWidget *piece : std::as_const(m_pieces))
        layout->addWidget(piece);
}

QWidget *AiChatStyledProseWidget::_codeBlock(const QString &body)
{
    AiCodeBlockBox::Look look;
    look.fontSize = styledProseBaseSize(m_style) * kStyledProseCodeScale;
    look.textColor = rgba(OrvaneColors::mutedText);
    look.lineHeight = 1.45;
    look.background = QColor::fromRgba(kStyledProseCodeBackground);
    return new AiCodeBlockBox(body, look, this);
}

QWidget *AiChatStyledProseWidget::_proseRichText(const QString &prose)
{
    auto *view = new OrvaneRichTextView(this);
    const QString text = prose.trimmed();
    const QColor color = m_style.color.value_or(rgba(OrvaneColors::text));
    QPalette palette = view->palette();
    palette.setColor(QPalette::WindowText, color);
    view->setPalette(palette);

    QTextCharFormat base;
    base.setFont(m_style.font());
    base.setForeground(color);
    QFont codeFont = orvaneFont(styledProseBaseSize(m_style) * kStyledProseCodeScale, m_style.weight,
                                QStringLiteral("monospace"));
    codeFont.setStyleHint(QFont::Monospace);
    codeFont.setFixedPitch(true);
    QTextCharFormat code = base;
    code.setFont(codeFont);
    code.setBackground(QColor::fromRgba(kStyledProseCodeBackground));

    QTextBlockFormat block;
    const double natural = QFontMetricsF(base.font()).height();
    if (m_style.lineHeight && natural > 0)
        block.setLineHeight(std::max(100.0, 100.0 * *m_style.lineHeight * styledProseBaseSize(m_style) / natural),
                            QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(view->document());
    // One layout when the block is complete, not one per inserted run.
    cursor.beginEditBlock();
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(base);
    qsizetype from = 0;
    for (auto it = styledProseInlineCode().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch span = it.next();
        OrvaneRichTextView::insertText(cursor, text.mid(from, span.capturedStart() - from), base);
        OrvaneRichTextView::insertText(cursor, span.captured(1), code);
        from = span.capturedEnd();
    }
    OrvaneRichTextView::insertText(cursor, text.mid(from), base);
    cursor.endEditBlock();
    return view;
}

} // namespace orvane
