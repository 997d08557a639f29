#include "app/ai/blocks/ai_chat_styled_prose_widget.h"

#include "app/ai/blocks/ai_code_block_box.h"
#include "app/core/after_frame.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_rich_text_view.h"

#include <QFontMetricsF>
#include <QPointer>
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
    : QWidget(parent), m_text(text), m_style(style), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The room between pieces is added piece by piece: a prose piece that
    // goes on with the stretch above stands right below it.
    m_layout->setSpacing(0);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const auto addProse = [&](const QString &stretch) {
        if (!stretch.trimmed().isEmpty())
            m_items << Item{false, stretch.trimmed()};
    };
    qsizetype from = 0;
    for (auto it = styledProseFence().globalMatch(trimmed); it.hasNext();) {
        const QRegularExpressionMatch block = it.next();
        addProse(trimmed.mid(from, block.capturedStart() - from));
        const QString body = block.captured(1).trimmed();
        if (!body.isEmpty())
            m_items << Item{true, body};
        from = block.capturedEnd();
    }
    addProse(trimmed.mid(from));
    _buildStep();
}

void AiChatStyledProseWidget::_addPiece(QWidget *piece, bool continuesBlock)
{
    if (!m_pieces.isEmpty() && !continuesBlock)
        m_layout->addSpacing(kStyledProseSpacing);
    // A piece of a later step, in a view already shown, is shown by the
    // layout.
    m_layout->addWidget(piece);
    m_pieces << piece;
}

void AiChatStyledProseWidget::_buildStep()
{
    qsizetype room = kStepUnits;
    while (room > 0 && m_next < m_items.size()) {
        const Item &item = m_items.at(m_next);
        if (item.code) {
            _addPiece(_codeBlock(item.text), false);
            room -= item.text.size();
            ++m_next;
            continue;
        }
        room -= _proseStep(room);
    }
    if (isComplete())
        return;
    QPointer<AiChatStyledProseWidget> self(this);
    AfterFrame::scheduleNextFrame(this, [self] {
        if (self && !self->isComplete())
            self->_buildStep();
    });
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

OrvaneRichTextView *AiChatStyledProseWidget::_proseRichText()
{
    auto *view = new OrvaneRichTextView(this);
    QPalette palette = view->palette();
    palette.setColor(QPalette::WindowText, m_style.color.value_or(rgba(OrvaneColors::text)));
    view->setPalette(palette);
    return view;
}

// Draws the prose stretch m_items[m_next] on from where the last step left
// it, in a view of its own, until the room is spent; each inline code span
// (`_inlineCode`) without its backticks in monospace on a dark background,
// the text between spans in the base style. Returns the units drawn.
qsizetype AiChatStyledProseWidget::_proseStep(qsizetype room)
{
    if (!m_spans) {
        m_prose = m_items.at(m_next).text;
        m_spans = styledProseInlineCode().globalMatch(m_prose);
        m_span.reset();
        m_proseFrom = 0;
        m_proseContinues = false;
    }
    OrvaneRichTextView *view = _proseRichText();
    _addPiece(view, m_proseContinues);
    const QColor color = m_style.color.value_or(rgba(OrvaneColors::text));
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
    qsizetype drawn = 0;
    while (drawn < room) {
        if (!m_span && m_spans->hasNext())
            m_span = m_spans->next();
        const qsizetype end = m_span ? m_span->capturedStart() : m_prose.size();
        drawn += _insertPlain(cursor, base, end, room - drawn);
        if (m_proseFrom < end)
            break;
        if (!m_span) {
            // The stretch is drawn.
            m_spans.reset();
            ++m_next;
            break;
        }
        const QString spanText = m_span->captured(1);
        OrvaneRichTextView::insertText(cursor, spanText, code);
        drawn += spanText.size() + 2;
        m_proseFrom = m_span->capturedEnd();
        m_span.reset();
    }
    if (m_spans && !m_span && !m_spans->hasNext() && m_proseFrom >= m_prose.size()) {
        m_spans.reset();
        ++m_next;
    }
    cursor.endEditBlock();
    m_proseContinues = true;
    return drawn;
}

// The text from m_proseFrom up to `end` in the base style, or as much of it
// as the room takes, cut after a space near the end of the room.
qsizetype AiChatStyledProseWidget::_insertPlain(QTextCursor &cursor, const QTextCharFormat &base, qsizetype end,
                                                qsizetype room)
{
    const qsizetype length = end - m_proseFrom;
    if (length <= 0)
        return 0;
    qsizetype take = length;
    if (length > room) {
        take = std::max<qsizetype>(room, 1);
        const qsizetype space = m_prose.lastIndexOf(QLatin1Char(' '), m_proseFrom + take - 1) - m_proseFrom;
        if (space >= take / 2)
            take = space + 1;
        if (take < length && m_prose.at(m_proseFrom + take - 1).isHighSurrogate())
            take = take > 1 ? take - 1 : take + 1;
    }
    OrvaneRichTextView::insertText(cursor, m_prose.sliced(m_proseFrom, take), base);
    m_proseFrom += take;
    return take;
}

} // namespace orvane
