/*
 * Draws a rounded panel with a title, an optional subtitle, a divider and one replaceable child
 * that fills the rest. It also provides a label that shortens its text to the width it gets, and
 * two helpers that build centred content for such a panel. The helpers return widgets without a
 * parent, which the box adopts when they are passed to it.
 */
#include "app/project/version/cloud_sync_panel_box.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_shimmer.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

CloudSyncPanelBox::CloudSyncPanelBox(const QString &title, const std::optional<QString> &subtitle, QWidget *child,
                                     QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title)), m_subtitle(subtitle), m_child(child)
{
    setObjectName(QStringLiteral("cloudSyncPanelBox"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(14, 10, 14, 10);
    headerLayout->setSpacing(2);
    m_title->setObjectName(QStringLiteral("panelTitle"));
    // Plain text keeps a title such as a file name from being read as markup.
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: #F2F2F2;"));
    headerLayout->addWidget(m_title);
    m_subtitleLabel = new CloudSyncElidedLabel(subtitle.value_or(QString()), header);
    m_subtitleLabel->setObjectName(QStringLiteral("panelSubtitle"));
    m_subtitleLabel->setColor(rgba(OrvaneColors::mutedText));
    // Without a subtitle the label is hidden, so it takes no height in the header. An empty but
    // present subtitle still keeps its line.
    m_subtitleLabel->setVisible(bool(subtitle));
    headerLayout->addWidget(m_subtitleLabel);
    layout->addWidget(header);

    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(213,210,208,0.17);"));
    layout->addWidget(divider);
    if (child) {
        // The box becomes the parent and so deletes the child with itself.
        child->setParent(this);
        layout->addWidget(child, 1);
    } else {
        layout->addStretch(1);
    }
}

QString CloudSyncPanelBox::title() const
{
    return m_title->text();
}

void CloudSyncPanelBox::setTitle(const QString &title)
{
    m_title->setText(title);
}

void CloudSyncPanelBox::setSubtitle(const std::optional<QString> &subtitle)
{
    m_subtitle = subtitle;
    m_subtitleLabel->setText(subtitle.value_or(QString()));
    m_subtitleLabel->setVisible(bool(subtitle));
}

// Swaps the child in the same layout position. `child` must not be null and must differ from the
// current one, which is deleted here.
void CloudSyncPanelBox::setChild(QWidget *child)
{
    QWidget *old = m_child;
    m_child = child;
    child->setParent(this);
    if (old) {
        // The layout hands back the old widget's item; it is ours to delete.
        delete layout()->replaceWidget(old, child);
        old->hide();
        old->setParent(nullptr);
        // Deleted later rather than at once, since the old child may still be handling the event
        // that led to the swap.
        old->deleteLater();
    } else {
        static_cast<QVBoxLayout *>(layout())->addWidget(child, 1);
    }
    child->show();
}

std::optional<QString> CloudSyncPanelBox::subtitle() const
{
    return m_subtitle;
}

void CloudSyncPanelBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.setBrush(rgba(OrvaneColors::raisedSurface));
    // The inset of half a pixel centres the 1 px outline on whole pixels and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

CloudSyncElidedLabel::CloudSyncElidedLabel(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(rgba(OrvaneColors::text))
{
    // The width of the text is ignored, so a long folder path cannot widen its column; the height
    // stays that of one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void CloudSyncElidedLabel::setText(const QString &text)
{
    m_text = text;
    // The size hint depends on the text, so the layout is told about the change as well as the
    // painter.
    updateGeometry();
    update();
}

void CloudSyncElidedLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize CloudSyncElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text), metrics.height());
}

// A minimum width of 0 lets the label shrink below its text.
QSize CloudSyncElidedLabel::minimumSizeHint() const
{
    return QSize(0, QFontMetrics(font()).height());
}

void CloudSyncElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    // Shortened at each paint from the full text, so widening the label brings back the hidden
    // part.
    const QString shown = QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The equal stretches above and below keep the mark in the vertical middle. The name lets callers
// recognise this content later, as the history pane does.
QWidget *cloudSyncCentredBusy(const char *name)
{
    auto *holder = new QWidget;
    holder->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    layout->addWidget(new OrvaneBusyMark(16, holder), 0, Qt::AlignCenter);
    layout->addStretch(1);
    return holder;
}

QLabel *cloudSyncCentredText(const QString &text, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    // Messages are shown literally, even when they contain characters that look like markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    return label;
}

} // namespace orvane
