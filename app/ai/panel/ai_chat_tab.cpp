/*
 * Draws a chat tab and turns mouse events into callbacks. The inputs are taken once, in the
 * constructor, which lays out the optional mark, the title, a gap and the close button in that
 * order, so a changed chat needs a new tab. setRenaming() swaps title, gap and button for a text
 * field and back; while that field is set, taps are ignored. Hover and selection choose the target
 * of the animated fill that paintEvent() draws.
 */
#include "app/ai/panel/ai_chat_tab.h"

#include "app/ai/panel/ai_chat_session_status_icon.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_inline_rename_field.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvane {
namespace {

constexpr QRgb kChatTabSelectedBorder = 0x33D5D2D0;
constexpr QRgb kChatTabBorder = 0x14D5D2D0;
constexpr QRgb kChatTabFaintFill = 0x05FFFFFF;

// Cuts the text with the same font the label draws with, so that it fits titleMaxWidth (120
// pixels) with an ellipsis. The label has no parent yet; the layout it is inserted into gives it
// one.
QLabel *chatTabPlainLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, AiChatTab::titleMaxWidth));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

AiChatTab::AiChatTab(const Inputs &inputs, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_inputs(inputs), m_callbacks(std::move(callbacks)), m_fill(this, fillMs)
{
    setObjectName(QStringLiteral("AiChatTab"));
    setFixedHeight(tabHeight);
    setAttribute(Qt::WA_Hover);
    m_fill.setOnTick([this] { update(); });
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(10, 0, 6, 0);
    m_layout->setSpacing(0);
    // The mark and its spacing take layout places 0 and 1, so buildTitle() inserts the title at 2
    // when there is a mark and at 0 when there is none. The icon gets true even for a chat that
    // only failed, since it paints nothing while its done flag is off.
    if (m_inputs.done || m_inputs.failed) {
        m_status = new AiChatSessionStatusIcon(true, this);
        m_status->setFailed(m_inputs.failed);
        m_layout->addWidget(m_status);
        m_layout->addSpacing(6);
    }
    buildTitle();
    m_closeGap = new QWidget(this);
    m_closeGap->setFixedWidth(6);
    m_layout->addWidget(m_closeGap);
    IdePanelHeaderIconButton::Options options;
    options.tooltip = QStringLiteral("Close conversation");
    options.icon = QStringLiteral("close");
    options.iconScale = 14.0 / 16.0;
    options.color = rgba(m_inputs.selected ? OrvaneColors::text : OrvaneColors::mutedText);
    m_close = new IdePanelHeaderIconButton(options, [this] {
        // A copy is called, here and in the other handlers, so that the function object outlives
        // the call even if the call destroys this tab.
        const auto close = m_callbacks.close;
        if (close)
            close();
    }, this);
    m_close->setFixedSize(22, 22);
    m_layout->addWidget(m_close);
    updateFill(false);
}

void AiChatTab::buildTitle()
{
    delete m_title;
    m_titleLabel = nullptr;
    const QFont font = m_inputs.selected ? orvaneFont(12, 600) : orvaneFont(12, 500);
    const QColor color = rgba(m_inputs.selected ? OrvaneColors::text : OrvaneColors::mutedText);
    if (m_inputs.busy) {
        auto *shimmer = new OrvaneShimmerText(QString());
        shimmer->label()->setTextFormat(Qt::PlainText);
        shimmer->label()->setFont(font);
        shimmer->label()->setText(QFontMetrics(font).elidedText(m_inputs.title, Qt::ElideRight, titleMaxWidth));
        shimmer->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_titleLabel = shimmer->label();
        m_title = shimmer;
    } else {
        m_titleLabel = chatTabPlainLabel(m_inputs.title, font, color);
        m_title = m_titleLabel;
    }
    m_title->setMaximumWidth(titleMaxWidth);
    m_layout->insertWidget(m_status ? 2 : 0, m_title);
}

void AiChatTab::setRenaming(bool renaming)
{
    // Past this check a false value means that a field exists, so the closing half below uses it
    // without a null test.
    if (renaming == isRenaming())
        return;
    if (renaming) {
        m_title->hide();
        m_close->hide();
        m_closeGap->hide();
        TextStyleSpec style;
        style.size = 12;
        style.weight = 700;
        style.color = rgba(OrvaneColors::text);
        m_renameField = new OrvaneInlineRenameField(
            m_inputs.renameText, style,
            [this](const QString &text) {
                const auto commit = m_callbacks.renameCommit;
                if (commit)
                    commit(text);
            },
            [this] {
                const auto cancel = m_callbacks.renameCancel;
                if (cancel)
                    cancel();
            },
            true, {}, this);
        m_renameField->setFixedWidth(titleMaxWidth);
        // The field takes the place of the hidden title, which stays in the layout one place
        // further on until it is shown again.
        m_layout->insertWidget(m_layout->indexOf(m_title), m_renameField);
        return;
    }
    // The field may be the one reporting right now: it goes once it is done.
    OrvaneInlineRenameField *field = m_renameField;
    m_renameField = nullptr;
    field->hide();
    field->deleteLater();
    m_title->show();
    m_close->show();
    m_closeGap->show();
}

QString AiChatTab::shownTitle() const
{
    return isRenaming() || !m_titleLabel ? QString() : m_titleLabel->text();
}

bool AiChatTab::isTitleShimmering() const { return qobject_cast<OrvaneShimmerText *>(m_title) != nullptr; }

void AiChatTab::updateFill(bool animate)
{
    const QRgb target = m_inputs.selected ? OrvaneColors::raisedSurface
                        : m_hovered        ? OrvaneColors::hoverTint
                                           : kChatTabFaintFill;
    m_fill.setTarget(target, animate);
}

void AiChatTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel inset puts the 1 pixel border on whole pixels: at height 36 the lines run at
    // 0.5 and 35.5 and cover 0 to 1 and 35 to 36.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(shape, m_fill.current());
    p.setPen(QPen(QColor::fromRgba(m_inputs.selected ? kChatTabSelectedBorder : kChatTabBorder), 1.0));
    p.drawPath(shape);
}

void AiChatTab::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    updateFill(true);
}

void AiChatTab::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    updateFill(true);
}

void AiChatTab::mouseReleaseEvent(QMouseEvent *event)
{
    // Read and cleared before the early return, so that a flag left from one double click cannot
    // swallow a later tap.
    const bool swallow = m_swallowRelease;
    m_swallowRelease = false;
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || swallow ||
        isRenaming())
        return;
    const auto tap = m_callbacks.tap;
    if (tap)
        tap();
}

void AiChatTab::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || isRenaming())
        return;
    // Qt sends press, release, double click, release: the first release has already reported a
    // tap, and this flag stops the second. It is set before the callback, which may open the
    // rename field or destroy the tab.
    m_swallowRelease = true;
    const auto doubleTap = m_callbacks.doubleTap;
    if (doubleTap)
        doubleTap();
}

} // namespace orvane
