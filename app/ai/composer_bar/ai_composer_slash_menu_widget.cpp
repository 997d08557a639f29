#include "app/ai/composer_bar/ai_composer_slash_menu_widget.h"

#include "app/core/after_frame.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_popup_panel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {
namespace {

constexpr int kSlashMenuTopPadding = 6;
constexpr int kSlashMenuVerticalPadding = 12;

bool slashMenuSameIds(const QList<AiComposerSlashItem> &a, const QList<AiComposerSlashItem> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

qsizetype slashMenuSectionCount(const QList<AiComposerSlashItem> &rows)
{
    qsizetype sections = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i].category != rows[i - 1].category)
            ++sections;
    }
    return sections;
}

// One row: label and description on one line each, the selected row tinted.
class SlashMenuRow final : public QWidget {
public:
    SlashMenuRow(const AiComposerSlashItem &item, bool selected, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_selected(selected), m_onTap(std::move(onTap))
    {
        setFixedHeight(AiComposerSlashMenuWidget::rowHeight);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("AiComposerSlashRow"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(item.category == AiComposerSlashCategory::otherProjects &&
                                           !item.id.endsWith(QLatin1String(":all"))
                                       ? 22
                                       : 10,
                                   4, 10, 4);
        column->setSpacing(0);
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(item.label);
        QFont font = label->font();
        font.setPixelSize(int(CustomTextSize::size12(this)));
        font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        label->setFont(font);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::text));
        label->setPalette(pal);
        column->addWidget(label);
        const QString description = item.description.value_or(QString());
        if (!description.isEmpty()) {
            auto *sub = new QLabel(this);
            sub->setTextFormat(Qt::PlainText);
            sub->setText(description);
            QFont subFont = sub->font();
            subFont.setPixelSize(int(CustomTextSize::size11(this)));
            sub->setFont(subFont);
            QPalette subPal = sub->palette();
            subPal.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::mutedText));
            sub->setPalette(subPal);
            column->addWidget(sub);
        }
    }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_selected && !underMouse())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = QColor::fromRgba(OrvaneColors::accent);
        fill.setAlphaF(m_selected ? 0.12f : 0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

} // namespace

AiComposerSlashMenuWidget::AiComposerSlashMenuWidget(Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("AiComposerSlashMenu"));
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, kSlashMenuTopPadding, 0, kSlashMenuVerticalPadding - kSlashMenuTopPadding);
    m_contentLayout->setSpacing(0);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(m_scroll);
    m_empty = new QLabel(holder);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setContentsMargins(12, 10, 12, 10);
    QFont font = m_empty->font();
    font.setPixelSize(int(CustomTextSize::size12(this)));
    m_empty->setFont(font);
    QPalette pal = m_empty->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::mutedText));
    m_empty->setPalette(pal);
    holderLayout->addWidget(m_empty);

    m_panel = new OrvanePopupPanel(holder, std::nullopt, 8.0, 10.0, QColor::fromRgba(0xFF242736), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
}

AiComposerSlashMenuWidget::~AiComposerSlashMenuWidget() = default;

QString AiComposerSlashMenuWidget::sectionTitle(AiComposerSlashCategory category)
{
    switch (category) {
    case AiComposerSlashCategory::recent:
        return QStringLiteral("Recent");
    case AiComposerSlashCategory::pinnedProjects:
        return QStringLiteral("Pinned projects");
    case AiComposerSlashCategory::project:
        return QStringLiteral("Project");
    case AiComposerSlashCategory::pages:
        return QStringLiteral("Pages");
    case AiComposerSlashCategory::files:
        return QStringLiteral("Files");
    case AiComposerSlashCategory::folders:
        return QStringLiteral("Folders");
    case AiComposerSlashCategory::otherProjects:
        return QStringLiteral("Other projects");
    case AiComposerSlashCategory::commands:
        break;
    }
    return QStringLiteral("Commands");
}

QList<AiComposerSlashItem> AiComposerSlashMenuWidget::rowOrder(const QList<AiComposerSlashItem> &items)
{
    QList<AiComposerSlashCategory> order;
    for (const AiComposerSlashItem &item : items) {
        if (!order.contains(item.category))
            order.append(item.category);
    }
    QList<AiComposerSlashItem> rows;
    rows.reserve(items.size());
    for (const AiComposerSlashCategory category : order) {
        for (const AiComposerSlashItem &item : items) {
            if (item.category == category)
                rows.append(item);
        }
    }
    return rows;
}

int AiComposerSlashMenuWidget::contentHeight(const QList<AiComposerSlashItem> &rows)
{
    return int(rows.size()) * rowHeight + int(slashMenuSectionCount(rows)) * headerHeight + kSlashMenuVerticalPadding;
}

int AiComposerSlashMenuWidget::listHeight() const
{
    return std::clamp(contentHeight(m_rows), minListHeight, maxListHeight);
}

bool AiComposerSlashMenuWidget::scrollBarAlwaysShown() const
{
    return !m_rows.isEmpty() && listHeight() >= maxListHeight;
}

QStringList AiComposerSlashMenuWidget::sectionTitles() const
{
    return m_sectionTitles;
}

QString AiComposerSlashMenuWidget::emptyText() const
{
    return m_rows.isEmpty() ? m_empty->text() : QString();
}

void AiComposerSlashMenuWidget::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    rebuild();
}

void AiComposerSlashMenuWidget::setInputs(const AiComposerSlashTrigger &trigger, int selectedIndex,
                                          const QList<AiComposerSlashItem> &items)
{
    const bool queryChanged = !m_trigger || m_trigger->query != trigger.query || m_trigger->trigger != trigger.trigger;
    const bool indexChanged = selectedIndex != m_selectedIndex;
    m_trigger = trigger;
    m_selectedIndex = selectedIndex;
    if (queryChanged)
        m_reportedClamp = -1;
    m_rows = rowOrder(items);
    rebuild();

    if (!m_notifiedOnce || !slashMenuSameIds(m_rows, m_lastNotified)) {
        m_notifiedOnce = true;
        m_lastNotified = m_rows;
        QPointer<AiComposerSlashMenuWidget> self(this);
        const QList<AiComposerSlashItem> reported = m_rows;
        afterFrame(this, [self, reported] {
            if (self && self->isVisible() && self->m_callbacks.onItemsChanged)
                self->m_callbacks.onItemsChanged(reported);
        });
    }
    if (indexChanged || queryChanged)
        scrollToHighlighted();
}

void AiComposerSlashMenuWidget::rebuild()
{
    const int count = int(m_rows.size());
    m_highlighted = count == 0 ? 0 : std::clamp(m_selectedIndex, 0, count - 1);
    // A highlight outside the list is reported back once, after the frame.
    if (count > 0 && m_highlighted != m_selectedIndex && m_reportedClamp != m_highlighted) {
        m_reportedClamp = m_highlighted;
        QPointer<AiComposerSlashMenuWidget> self(this);
        const int clamped = m_highlighted;
        afterFrame(this, [self, clamped] {
            if (self && self->isVisible() && self->m_callbacks.onSelectedIndexChanged)
                self->m_callbacks.onSelectedIndexChanged(clamped);
        });
    }

    while (QLayoutItem *child = m_contentLayout->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    m_rowWidgets.clear();
    m_rowOffsets.clear();
    m_sectionTitles.clear();
    int offset = kSlashMenuTopPadding;
    for (int i = 0; i < count; ++i) {
        const AiComposerSlashItem &item = m_rows[i];
        if (i == 0 || item.category != m_rows[i - 1].category) {
            auto *header = new QLabel(m_content);
            header->setTextFormat(Qt::PlainText);
            header->setText(sectionTitle(item.category));
            header->setFixedHeight(headerHeight);
            header->setContentsMargins(10, 0, 10, 0);
            QFont font = header->font();
            font.setPixelSize(int(CustomTextSize::size11(this)));
            font.setBold(true);
            header->setFont(font);
            QPalette pal = header->palette();
            pal.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::mutedText));
            header->setPalette(pal);
            m_contentLayout->addWidget(header);
            m_sectionTitles << header->text();
            offset += headerHeight;
        }
        m_rowOffsets << offset;
        offset += rowHeight;
        auto *row = new SlashMenuRow(item, i == m_highlighted, [this, i] { tapRow(i); }, m_content);
        m_contentLayout->addWidget(row);
        m_rowWidgets << row;
    }
    m_contentLayout->addStretch(1);

    const bool empty = count == 0;
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);
    m_empty->setText(m_loading ? QStringLiteral("Loading projects…") : QStringLiteral("No matches"));
    m_scroll->setVerticalScrollBarPolicy(scrollBarAlwaysShown() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    if (!empty)
        m_scroll->setFixedHeight(listHeight());
}

void AiComposerSlashMenuWidget::tapRow(int index)
{
    if (index < 0 || index >= m_rows.size() || !m_callbacks.onSelect)
        return;
    // The pick may remove the menu: run it on a copy.
    const AiComposerSlashItem item = m_rows[index];
    m_callbacks.onSelect(item);
}

void AiComposerSlashMenuWidget::scrollToHighlighted()
{
    if (m_rows.isEmpty() || m_highlighted >= m_rowOffsets.size())
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int top = m_rowOffsets[m_highlighted];
    const int bottom = top + rowHeight;
    const int viewTop = bar->value();
    const int viewHeight = listHeight();
    int target = viewTop;
    if (top < viewTop)
        target = top - 8;
    else if (bottom > viewTop + viewHeight)
        target = bottom - viewHeight + 8;
    bar->setValue(std::clamp(target, 0, std::max(0, contentHeight(m_rows) - viewHeight)));
}

} // namespace orvane
