/*
 * Shows one status as an icon box beside a wrapping label. Every change goes through setStatus,
 * which the constructor also calls once the box and label exist, because it writes to both. The
 * icon kind it stores decides who draws the mark: a child widget in the box while busy, paintEvent
 * for the other kinds.
 */
#include "app/ai/blocks/ai_status_line_widget.h"

#include "app/ai/blocks/ai_measured_label.h"
#include "app/ai/blocks/ai_work_log_colors.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"
#include "app/ui/orvane_shimmer.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvane {
namespace {

constexpr int kStatusLineIconGap = 8;
constexpr int kStatusLineVerticalPad = 2;

} // namespace

AiStatusLineWidget::AiStatusLineWidget(const AiStatusActivity &status, bool streaming, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // The layout sizes the content only: a minimum worked out at the
    // narrowest width would lay every wrapped text out once more.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->setContentsMargins(0, kStatusLineVerticalPad, 0, kStatusLineVerticalPad);
    row->setSpacing(kStatusLineIconGap);
    m_iconBox = new QWidget(this);
    m_iconBox->setFixedSize(int(AiStepIconPainter::kBox), int(AiStepIconPainter::kBox));
    auto *iconLayout = new QHBoxLayout(m_iconBox);
    // The busy mark keeps a pixel of room on every side.
    iconLayout->setContentsMargins(1, 1, 1, 1);
    row->addWidget(m_iconBox, 0, Qt::AlignTop);
    m_label = new AiMeasuredLabel(this);
    m_label->setObjectName(QStringLiteral("status-line-label"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(orvaneFont(CustomTextSize::size11(parent)));
    row->addWidget(m_label, 1);
    setStatus(status, streaming);
}

QString AiStatusLineWidget::labelText() const { return m_label->text(); }

void AiStatusLineWidget::setStatus(const AiStatusActivity &status, bool streaming)
{
    m_status = status;
    m_streaming = streaming;
    m_icon = AiStepIconPainter::statusIcon(status, streaming);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, rgba(status.isActive ? AiWorkLogColors::primaryText : AiWorkLogColors::mutedText));
    m_label->setPalette(palette);
    m_label->setText(status.label);
    const bool busy = m_icon == AiStepIconKind::busy;
    // The mark is made only on the change to busy and kept through further busy updates, so a new
    // label does not replace it. Its size is the box less the one-pixel margin on both sides.
    if (busy && !m_busy) {
        m_busy = new OrvaneBusyMark(AiStepIconPainter::kBox - 2, m_iconBox);
        m_iconBox->layout()->addWidget(m_busy);
        m_busy->show();
    } else if (!busy && m_busy) {
        delete m_busy;
        // The next call tests this pointer to decide whether to make a mark, so it must not
        // outlive the widget.
        m_busy = nullptr;
    }
    update();
}

void AiStatusLineWidget::paintEvent(QPaintEvent *)
{
    // The child widget already fills the box while busy; an icon painted here would lie beneath
    // it.
    if (m_icon == AiStepIconKind::busy)
        return;
    QPainter painter(this);
    AiStepIconPainter::paint(painter, QRectF(m_iconBox->geometry()), m_icon);
}

} // namespace orvane
