#include "app/ai/blocks/ai_status_steps_widget.h"

#include "app/ai/blocks/ai_chevron_widget.h"
#include "app/ai/blocks/ai_status_step_rows_widget.h"
#include "app/ai/blocks/ai_tap_row_widget.h"
#include "app/ai/blocks/ai_work_log_colors.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_paragraph.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {
namespace {

constexpr int kTodoPadding = 10;
constexpr int kTodoIconSize = 14;

// The checklist mark in front of the title.
class TodoChecklistIcon final : public QWidget {
public:
    explicit TodoChecklistIcon(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(kTodoIconSize, kTodoIconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        OrvaneIcons::paint(painter, QRectF(rect()), QStringLiteral("checklist"), kTodoIconSize,
                           rgba(AiWorkLogColors::mutedText));
    }
};

} // namespace

AiStatusStepsWidget::AiStatusStepsWidget(const QList<AiStatusStep> &steps, bool streaming, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("status-steps"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kTodoPadding, kTodoPadding, kTodoPadding, kTodoPadding + kSpaceBelow);
    column->setSpacing(kTodoPadding);

    m_header = new AiTapRowWidget(this);
    m_header->setObjectName(QStringLiteral("todo-header"));
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    headerRow->addWidget(new TodoChecklistIcon(m_header), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    TextStyleSpec titleStyle;
    titleStyle.size = CustomTextSize::size10(parent);
    titleStyle.weight = 600;
    titleStyle.letterSpacing = 0.2;
    titleStyle.color = rgba(AiWorkLogColors::mutedText);
    m_title = new OrvaneParagraph(QString(), titleStyle, m_header);
    m_title->setObjectName(QStringLiteral("todo-title"));
    m_title->setMaxLines(1);
    texts->addWidget(m_title);
    TextStyleSpec subtitleStyle;
    subtitleStyle.size = CustomTextSize::size11(parent);
    subtitleStyle.color = rgba(AiWorkLogColors::secondaryText);
    m_subtitle = new OrvaneParagraph(QString(), subtitleStyle, m_header);
    m_subtitle->setObjectName(QStringLiteral("todo-subtitle"));
    QFont italic = m_subtitle->font();
    italic.setItalic(true);
    m_subtitle->setFont(italic);
    m_subtitle->setMaxLines(1);
    texts->addWidget(m_subtitle);
    headerRow->addLayout(texts, 1);
    m_chevron = new AiChevronWidget(AiChevronWidget::Direction::up, AiWorkLogColors::mutedText, 16, m_header);
    headerRow->addWidget(m_chevron, 0, Qt::AlignTop);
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
    m_title->setText(titleFor(m_steps));
    m_rows->setSteps(m_steps, m_streaming);
    refresh();
}

QString AiStatusStepsWidget::titleText() const { return m_title->text(); }

QString AiStatusStepsWidget::subtitleText() const { return m_subtitle->isHidden() ? QString() : m_subtitle->text(); }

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
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_rows->setVisible(m_expanded);
    m_chevron->setDirection(m_expanded ? AiChevronWidget::Direction::up : AiChevronWidget::Direction::down);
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

} // namespace orvane
