#include "app/ai/blocks/ai_status_steps_widget.h"

#include "app/ai/blocks/ai_block_header_widget.h"
#include "app/ai/blocks/ai_status_step_rows_widget.h"
#include "app/ai/blocks/ai_work_log_colors.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {
namespace {

constexpr int kTodoPadding = 10;

} // namespace

AiStatusStepsWidget::AiStatusStepsWidget(const QList<AiStatusStep> &steps, bool streaming, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("status-steps"));
    auto *column = new QVBoxLayout(this);
    // The layout sizes the content only: a minimum worked out at the
    // narrowest width would lay every wrapped text out once more.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(kTodoPadding, kTodoPadding, kTodoPadding, kTodoPadding + kSpaceBelow);
    column->setSpacing(kTodoPadding);

    AiBlockHeaderWidget::Look look;
    look.titleFont = orvaneFont(CustomTextSize::size10(parent), 600);
    look.titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    look.titleColor = AiWorkLogColors::mutedText;
    look.subtitleFont = orvaneFont(CustomTextSize::size11(parent));
    look.subtitleFont.setItalic(true);
    look.subtitleColor = AiWorkLogColors::secondaryText;
    look.iconName = QStringLiteral("checklist");
    look.iconColor = AiWorkLogColors::mutedText;
    look.chevronSize = 16;
    look.chevronColor = AiWorkLogColors::mutedText;
    look.chevronAtEnd = true;
    m_header = new AiBlockHeaderWidget(look, this);
    m_header->setObjectName(QStringLiteral("todo-header"));
    column->addWidget(m_header);

    m_rows = new AiStatusStepRowsWidget({}, streaming, this);
    m_rows->setObjectName(QStringLiteral("todo-steps"));
    column->addWidget(m_rows);

    connect(m_header, &AiTapRowWidget::tapped, this, [this] { toggle(); });
    setSteps(steps, streaming);
}

QString AiStatusStepsWidget::titleFor(const QList<AiStatusStep> &steps)
{
    const qsizetype total = steps.size();
    const qsizetype finished =
        std::count_if(steps.cbegin(), steps.cend(), [](const AiStatusStep &step) { return step.isFinished(); });
    if (finished == 0)
        return QStringLiteral("To-do · ") + QString::number(total);
    return QStringLiteral("To-do · ") + QString::number(finished) + QLatin1Char('/') + QString::number(total);
}

void AiStatusStepsWidget::setSteps(const QList<AiStatusStep> &steps, bool streaming)
{
    m_steps = steps;
    m_streaming = streaming;
    // No steps, no card. Only a card this hid is shown again: a card without
    // a parent would otherwise open as a window of its own.
    if (m_steps.isEmpty() && !isHidden()) {
        hide();
        m_hiddenWhileEmpty = true;
    } else if (!m_steps.isEmpty() && m_hiddenWhileEmpty) {
        show();
        m_hiddenWhileEmpty = false;
    }
    m_header->setTitle(titleFor(m_steps));
    m_rows->setSteps(m_steps, m_streaming);
    refresh();
}

QString AiStatusStepsWidget::titleText() const { return m_header->title(); }

QString AiStatusStepsWidget::subtitleText() const { return m_header->subtitle(); }

void AiStatusStepsWidget::toggle()
{
    m_expanded = !m_expanded;
    refresh();
}

void AiStatusStepsWidget::refresh()
{
    QString subtitle;
    if (!m_expanded) {
        for (auto it = m_steps.crbegin(); it != m_steps.crend(); ++it) {
            if (it->isActive) {
                subtitle = it->label;
                break;
            }
        }
    }
    m_header->setSubtitle(subtitle);
    m_rows->setVisible(m_expanded);
    m_header->setChevron(m_expanded ? AiBlockHeaderWidget::Chevron::up : AiBlockHeaderWidget::Chevron::down);
}

void AiStatusStepsWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kSpaceBelow);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.setBrush(rgba(OrvaneColors::hoverTint));
    painter.drawRoundedRect(card, kCornerRadius, kCornerRadius);
}

QSize AiStatusStepsWidget::sizeHint() const
{
    // Laid out once, the natural width is the width it has: a parent layout
    // working out its own size then asks for the height at that width,
    // which every wrapped text inside has measured already.
    if (testAttribute(Qt::WA_Resized) && width() > 0)
        return QSize(width(), heightForWidth(width()));
    return QWidget::sizeHint();
}

} // namespace orvane
