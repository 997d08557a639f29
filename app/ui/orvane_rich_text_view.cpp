#include "app/ui/orvane_rich_text_view.h"

#include "app/core/after_frame.h"
#include "app/ui/rich_text_emoji_object.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// QTextDocument's own loader reads local files and Qt resources for any
// image or style sheet name met while laying out; this one loads nothing.
class RichTextViewInertDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

// The widest a wrapping view asks to be before its layout gives it a width.
constexpr int kRichTextViewPreferredWidth = 480;

// What the views of the program lay out again, for a width they were not
// laid out at, in one event of the window: a column of many views that
// changes width (a scroll bar appears, a wider piece joins the column) would
// otherwise lay every one of them out inside that event. Past it a view
// keeps the height it had and measures again in the next frame. A view never
// measured yet is measured at once, so the column always shows something.
constexpr int kRichTextViewRelayoutUnitsPerEvent = 32 * 1024;
constexpr int kRichTextViewRelayoutBlocksPerEvent = 1024;

struct RichTextViewRelayoutAllowance {
    int units = 0;
    int blocks = 0;
    bool resetQueued = false;
};

RichTextViewRelayoutAllowance &richTextViewRelayoutAllowance()
{
    static RichTextViewRelayoutAllowance allowance;
    return allowance;
}

bool richTextViewRelayoutAllowed()
{
    const RichTextViewRelayoutAllowance &allowance = richTextViewRelayoutAllowance();
    return allowance.units < kRichTextViewRelayoutUnitsPerEvent &&
           allowance.blocks < kRichTextViewRelayoutBlocksPerEvent;
}

void richTextViewChargeRelayout(const QTextDocument *document)
{
    RichTextViewRelayoutAllowance &allowance = richTextViewRelayoutAllowance();
    allowance.units += document->characterCount();
    allowance.blocks += document->blockCount();
    if (allowance.resetQueued)
        return;
    allowance.resetQueued = true;
    // Each event the window handles has its own allowance.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { richTextViewRelayoutAllowance() = {}; }, Qt::QueuedConnection);
}

} // namespace

OrvaneRichTextView::OrvaneRichTextView(QWidget *parent)
    : QWidget(parent), m_document(new RichTextViewInertDocument(this))
{
    m_document->setUndoRedoEnabled(false);
    m_document->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
    m_document->documentLayout()->registerHandler(RichTextEmojiObject::kObjectType, new RichTextEmojiObject(this));
    connect(m_document, &QTextDocument::contentsChanged, this, &OrvaneRichTextView::contentsChanged);
}

OrvaneRichTextView::~OrvaneRichTextView() = default;

void OrvaneRichTextView::insertText(QTextCursor &cursor, const QString &text, const QTextCharFormat &format)
{
    QString safe = text;
    // A Windows line end breaks the line once.
    safe.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : safe) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case QChar::ParagraphSeparator:
            c = QChar::LineSeparator;
            break;
        case QChar::ObjectReplacementCharacter:
        case 0xFDD0: // QTextBeginningOfFrame
        case 0xFDD1: // QTextEndOfFrame
            c = QChar::ReplacementCharacter;
            break;
        default:
            break;
        }
    }
    // Documents of a view draw colour emoji as objects; any other document
    // (a writer's test, a benchmark) takes them as text.
    QTextDocument *document = cursor.document();
    if (document && document->documentLayout()->handlerForObject(RichTextEmojiObject::kObjectType))
        RichTextEmojiObject::insert(cursor, safe, format);
    else
        cursor.insertText(safe, format);
}

bool OrvaneRichTextView::isEmpty() const { return m_document->isEmpty(); }

QString OrvaneRichTextView::plainText() const { return textBetween(0, textLength()); }

void OrvaneRichTextView::setWordWrap(bool wrap)
{
    if (wrap == m_wordWrap)
        return;
    m_wordWrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    QTextOption option = m_document->defaultTextOption();
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_document->setDefaultTextOption(option);
    contentsChanged();
}

void OrvaneRichTextView::contentsChanged()
{
    m_heights.fill(Height{});
    m_nextHeight = 0;
    m_lastHeight.reset();
    m_naturalSize.reset();
    if (m_selectionStart + m_selectionLength > textLength())
        m_selectionLength = std::max(0, textLength() - m_selectionStart);
    updateGeometry();
    update();
}

void OrvaneRichTextView::ensureShownWidth() const
{
    const qreal wanted = m_wordWrap ? qreal(width()) : -1;
    if (m_document->textWidth() != wanted)
        m_document->setTextWidth(wanted);
}

QSizeF OrvaneRichTextView::naturalSize() const
{
    if (!m_naturalSize) {
        m_document->setTextWidth(-1);
        m_naturalSize = m_document->documentLayout()->documentSize();
    }
    return *m_naturalSize;
}

int OrvaneRichTextView::heightForWidth(int width) const
{
    if (!m_wordWrap)
        return int(std::ceil(naturalSize().height()));
    for (const Height &known : m_heights) {
        if (known.width == width)
            return known.height;
    }
    if (m_lastHeight && !richTextViewRelayoutAllowed()) {
        remeasureNextFrame();
        return *m_lastHeight;
    }
    richTextViewChargeRelayout(m_document);
    m_document->setTextWidth(width);
    const int height = int(std::ceil(m_document->documentLayout()->documentSize().height()));
    m_heights[m_nextHeight] = Height{width, height};
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    m_lastHeight = height;
    return height;
}

void OrvaneRichTextView::remeasureNextFrame() const
{
    if (m_remeasureQueued)
        return;
    m_remeasureQueued = true;
    QPointer<OrvaneRichTextView> self(const_cast<OrvaneRichTextView *>(this));
    AfterFrame::scheduleNextFrame(this, [self] {
        if (!self)
            return;
        self->m_remeasureQueued = false;
        // The layout asks for the height again.
        self->updateGeometry();
    });
}

QSize OrvaneRichTextView::sizeHint() const
{
    const QSizeF natural = naturalSize();
    if (!m_wordWrap)
        return QSize(int(std::ceil(natural.width())), int(std::ceil(natural.height())));
    const int width = std::min(int(std::ceil(natural.width())), kRichTextViewPreferredWidth);
    return QSize(width, heightForWidth(width));
}

QSize OrvaneRichTextView::minimumSizeHint() const
{
    if (!m_wordWrap)
        return sizeHint();
    return QSize(0, 0);
}

int OrvaneRichTextView::textLength() const { return std::max(0, m_document->characterCount() - 1); }

int OrvaneRichTextView::offsetAt(const QPoint &pos) const
{
    ensureShownWidth();
    const int hit = m_document->documentLayout()->hitTest(QPointF(pos), Qt::FuzzyHit);
    return std::clamp(hit, 0, textLength());
}

std::pair<int, int> OrvaneRichTextView::wordAt(int offset) const
{
    QTextCursor cursor(m_document);
    cursor.setPosition(std::clamp(offset, 0, textLength()));
    cursor.select(QTextCursor::WordUnderCursor);
    return {cursor.selectionStart(), cursor.selectionEnd()};
}

QString OrvaneRichTextView::textBetween(int from, int to) const
{
    from = std::clamp(from, 0, textLength());
    to = std::clamp(to, from, textLength());
    // Positions of the document are offsets into its plain text: blocks,
    // frames and table cells each take one character there.
    const QString plain = m_document->toPlainText().mid(from, to - from);
    if (!plain.contains(QChar::ObjectReplacementCharacter))
        return plain;
    // An emoji drawn as an object reads back as the emoji.
    QString text;
    text.reserve(plain.size());
    QTextCursor cursor(m_document);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain.at(i) != QChar::ObjectReplacementCharacter) {
            text += plain.at(i);
            continue;
        }
        cursor.setPosition(from + int(i) + 1);
        const QString emoji = RichTextEmojiObject::textOf(cursor.charFormat());
        text += emoji.isEmpty() ? QString(plain.at(i)) : emoji;
    }
    return text;
}

QString OrvaneRichTextView::linkAt(const QPoint &pos) const
{
    ensureShownWidth();
    return m_document->documentLayout()->anchorAt(QPointF(pos));
}

void OrvaneRichTextView::setSelection(int start, int length)
{
    start = std::clamp(start, 0, textLength());
    length = std::clamp(length, 0, textLength() - start);
    if (start == m_selectionStart && length == m_selectionLength)
        return;
    m_selectionStart = start;
    m_selectionLength = length;
    update();
}

QString OrvaneRichTextView::selectedText() const
{
    return textBetween(m_selectionStart, m_selectionStart + m_selectionLength);
}

void OrvaneRichTextView::setTextSelectable(bool selectable)
{
    // A selection area sets this again on every view whenever one is
    // added; asking for the link under the pointer lays the text out.
    if (selectable == m_textSelectable)
        return;
    m_textSelectable = selectable;
    if (!selectable)
        setSelection(0, 0);
    // Only the view under the pointer looks for a link there.
    updateCursorShape(underMouse() ? mapFromGlobal(QCursor::pos()) : QPoint(-1, -1));
}

void OrvaneRichTextView::activateLink(const QString &target) { Q_EMIT linkActivated(target); }

void OrvaneRichTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Laid out at the new width only once it is painted or asked for a
    // position: a column that changes width resizes every view in it, most
    // of them out of sight.
}

void OrvaneRichTextView::paintDecorations(QPainter &painter) const
{
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    const qreal right = width();
    int group = 0;
    QRectF box;
    QColor boxColor;
    qreal radius = 0;
    const auto flushBox = [&] {
        if (group > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(boxColor);
            painter.drawRoundedRect(box, radius, radius);
        }
        group = 0;
    };
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const int blockGroup = format.intProperty(BoxGroupProperty);
        const bool rules = format.hasProperty(RulesProperty);
        const bool horizontal = format.boolProperty(HorizontalRuleProperty);
        if (blockGroup != group)
            flushBox();
        if (blockGroup <= 0 && !rules && !horizontal)
            continue;
        const QRectF rect = layout->blockBoundingRect(block);
        if (blockGroup > 0) {
            const qreal pad = format.doubleProperty(BoxPaddingProperty);
            const qreal left = format.doubleProperty(BoxLeftProperty);
            const QRectF lineBox(left, rect.top() - pad, std::max(0.0, right - left), rect.height() + 2 * pad);
            if (group == 0) {
                group = blockGroup;
                box = lineBox;
                boxColor = format.colorProperty(BoxColorProperty);
                radius = format.doubleProperty(BoxRadiusProperty);
            } else {
                box = box.united(lineBox);
            }
        }
        const QColor ruleColor = format.colorProperty(RuleColorProperty);
        if (rules) {
            const qreal top = rect.top() - format.topMargin();
            const qreal bottom = rect.bottom() + format.bottomMargin();
            for (const QVariant &x : format.property(RulesProperty).toList())
                painter.fillRect(QRectF(x.toReal(), top, 2, bottom - top), ruleColor);
        }
        if (horizontal) {
            const qreal left = format.leftMargin();
            painter.fillRect(QRectF(left, std::floor(rect.center().y()), std::max(0.0, right - left - format.rightMargin()), 1),
                             ruleColor);
        }
    }
    flushBox();
}

void OrvaneRichTextView::keepShapedGlyphs(const QRect &clip) const
{
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    const int from = std::max(0, layout->hitTest(QPointF(0, clip.top()), Qt::FuzzyHit));
    for (QTextBlock block = m_document->findBlock(from); block.isValid(); block = block.next()) {
        if (layout->blockBoundingRect(block).top() > clip.bottom())
            break;
        if (QTextLayout *lines = block.layout(); lines && !lines->cacheEnabled())
            lines->setCacheEnabled(true);
    }
}

void OrvaneRichTextView::paintEvent(QPaintEvent *event)
{
    ensureShownWidth();
    keepShapedGlyphs(event->rect());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(event->rect());
    paintDecorations(painter);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    context.clip = QRectF(event->rect());
    if (m_selectionLength > 0) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(m_document);
        selection.cursor.setPosition(m_selectionStart);
        selection.cursor.setPosition(m_selectionStart + m_selectionLength, QTextCursor::KeepAnchor);
        // Only the background: the text keeps its colours (links stay links).
        selection.format.setBackground(palette().color(QPalette::Highlight));
        context.selections.append(selection);
    }
    m_document->documentLayout()->draw(&painter, context);
}

void OrvaneRichTextView::updateCursorShape(const QPoint &pos)
{
    if (rect().contains(pos) && !linkAt(pos).isEmpty())
        setCursor(Qt::PointingHandCursor);
    else if (m_textSelectable)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
}

void OrvaneRichTextView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_pressedLink = event->button() == Qt::LeftButton ? linkAt(pos) : QString();
    m_pressedAt = pos;
    if (m_pressedLink.isEmpty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
}

void OrvaneRichTextView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!m_pressedLink.isEmpty() && (pos - m_pressedAt).manhattanLength() >= QApplication::startDragDistance())
        m_pressedLink.clear();
    updateCursorShape(pos);
    QWidget::mouseMoveEvent(event);
}

void OrvaneRichTextView::mouseReleaseEvent(QMouseEvent *event)
{
    const QString pressed = std::exchange(m_pressedLink, QString());
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !pressed.isEmpty() && linkAt(pos) == pressed &&
        (pos - m_pressedAt).manhattanLength() < QApplication::startDragDistance()) {
        event->accept();
        activateLink(pressed);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void OrvaneRichTextView::leaveEvent(QEvent *event)
{
    updateCursorShape(QPoint(-1, -1));
    QWidget::leaveEvent(event);
}

} // namespace orvane
