/*
 * Builds the version list, one row widget per version, with an undo button on the latest row when
 * undo is enabled. setInputs replaces all rows from the given inputs and hands them to the base
 * class for placing. Clicks, undo presses and key steps are passed to the callbacks; the pane does
 * not change its own selection, so a new one appears when the owner calls setInputs again with
 * another selectedSha.
 */
#include "app/project/version/cloud_sync_version_history_list_pane.h"

#include "app/project/version/cloud_sync_pane_labels.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_shimmer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr QRgb kHistoryGreen = 0xFF3FB950;
constexpr QRgb kHistoryAmber = 0xFFFBB03A;

QLabel *historyRowLabel(const QString &text, const char *name, int pixelSize, bool bold, const QColor &color,
                        QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Author names and change texts come from outside, and as plain text any markup in them is
    // shown literally instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return label;
}

} // namespace

// The undoing state is fixed at construction. A change of state reaches the screen through a new
// button, which setInputs creates along with its row.
CloudSyncHistoryUndoButton::CloudSyncHistoryUndoButton(bool isUndoing, std::function<void()> onPressed,
                                                       QWidget *parent)
    : QWidget(parent), m_isUndoing(isUndoing), m_onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("undoButton"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    if (isUndoing) {
        row->addWidget(new OrvaneBusyMark(10, this));
    } else {
        auto *glyph = new QLabel(this);
        glyph->setPixmap(OrvaneIcons::pixmap(QStringLiteral("undo"), 12, rgba(kHistoryAmber)));
        row->addWidget(glyph);
        setCursor(Qt::PointingHandCursor);
    }
    m_label = historyRowLabel(isUndoing ? QStringLiteral("Undoing…") : QStringLiteral("Undo"), "undoLabel", 11, true,
                              rgba(kHistoryAmber), this);
    row->addWidget(m_label);
}

QString CloudSyncHistoryUndoButton::text() const
{
    return m_label->text();
}

void CloudSyncHistoryUndoButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlphaColor(kHistoryAmber, m_hovered ? 0.7 : 0.45), 1));
    // While an undo runs, hovering still strengthens the border but not the fill, as a press would
    // do nothing.
    painter.setBrush(withAlphaColor(kHistoryAmber, m_hovered && !m_isUndoing ? 0.22 : 0.12));
    // The half-pixel inset centres the 1-pixel border on whole pixels. A 60 by 20 button gives a
    // box of 59 by 19, and a radius of 9.5 rounds its ends fully.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

void CloudSyncHistoryUndoButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void CloudSyncHistoryUndoButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void CloudSyncHistoryUndoButton::mousePressEvent(QMouseEvent *event)
{
    // Keeps the press from reaching the row, which would select it.
    event->accept();
}

void CloudSyncHistoryUndoButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release outside the button cancels the press, and a running undo cannot be started again
    // from here.
    if (m_isUndoing || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (m_onPressed)
        m_onPressed();
}

// onUndo is not kept by the row: it moves on to the undo button, or is dropped when showUndo is
// false.
CloudSyncHistorySidebarRow::CloudSyncHistorySidebarRow(const Options &options, std::function<void()> onTap,
                                                       std::function<void()> onUndo, QWidget *parent)
    : QWidget(parent), m_options(options), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("historyRow"));
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(3);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    const bool greenTime = options.isLatest && options.isSelected;
    m_time = historyRowLabel(formatProjectCloudLastSynced(options.summary.date), "rowTime", 13, true,
                             greenTime ? rgba(kHistoryGreen) : rgba(OrvaneColors::text), this);
    first->addWidget(m_time);
    if (options.isLatest) {
        auto *badge = historyRowLabel(QStringLiteral("Current"), "currentBadge", 10, true, rgba(kHistoryGreen), this);
        // This replaces the style sheet set by historyRowLabel, so the text colour has to be
        // repeated. Both colours are kHistoryGreen: 3F, B9 and 50 in hex are 63, 185 and 80.
        badge->setStyleSheet(QStringLiteral("color: #3FB950; background: rgba(63,185,80,0.16); border-radius: 6px;"
                                            " padding: 1px 6px;"));
        first->addWidget(badge);
    }
    first->addStretch(1);
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    m_detail = historyRowLabel(detailText(), "rowDetail", 12, false, rgba(OrvaneColors::mutedText), this);
    m_detail->setMinimumWidth(0);
    // With the Ignored policy the text's own width does not count, so a long detail line cannot
    // widen the row or push the undo button out.
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    second->addWidget(m_detail, 1);
    if (options.showUndo) {
        m_undo = new CloudSyncHistoryUndoButton(options.isUndoing, std::move(onUndo), this);
        second->addWidget(m_undo);
    }
    column->addLayout(second);
}

QString CloudSyncHistorySidebarRow::timeText() const
{
    return m_time->text();
}

// Reads m_options, not the constructor's argument, so it can be called from the constructor once
// the initialiser list has run.
QString CloudSyncHistorySidebarRow::detailText() const
{
    return cloudSyncVersionChangeText(m_options.summary) + QStringLiteral(" · ")
           + cloudSyncActorLabel(m_options.summary.author, m_options.currentUserId);
}

void CloudSyncHistorySidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The look depends on two flags. The latest version is tinted green at 0.06, or 0.12 with a
    // border when selected; a selected older one gets the hover surface and an accent border;
    // other rows stay transparent.
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    if (m_options.isLatest)
        fill = withAlphaColor(kHistoryGreen, 0.06);
    if (m_options.isSelected) {
        fill = m_options.isLatest ? withAlphaColor(kHistoryGreen, 0.12) : rgba(OrvaneColors::hoverSurface);
        border = m_options.isLatest ? withAlphaColor(kHistoryGreen, 0.6) : withAlphaColor(OrvaneColors::accent, 0.45);
    }
    // A border that is still transparent has alpha 0 and switches the pen off.
    painter.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 8, 8);
}

void CloudSyncHistorySidebarRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

CloudSyncVersionHistoryListPane::CloudSyncVersionHistoryListPane(Callbacks callbacks, QWidget *parent)
    : CloudSyncListPaneBase(parent), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("versionHistoryList"));
}

CloudSyncHistorySidebarRow *CloudSyncVersionHistoryListPane::row(int index) const
{
    if (index < 0 || index >= rows().size())
        return nullptr;
    // The cast relies on setInputs placing nothing but CloudSyncHistorySidebarRow widgets; another
    // row type would break it.
    return static_cast<CloudSyncHistorySidebarRow *>(rows().at(index));
}

void CloudSyncVersionHistoryListPane::setInputs(const Inputs &inputs)
{
    // The first call counts as a selection change even when no version is selected, and the
    // comparison has to come before m_inputs is overwritten.
    const bool selectionChanged = !m_hasInputs || inputs.selectedSha != m_inputs.selectedSha;
    m_inputs = inputs;
    m_hasInputs = true;
    QList<QWidget *> built;
    int selectedIndex = -1;
    for (int i = 0; i < inputs.versions.size(); ++i) {
        const CloudPushHistorySummary &version = inputs.versions.at(i);
        CloudSyncHistorySidebarRow::Options options;
        options.summary = version;
        // A missing latestSha matches no row, so there is then neither a "Current" badge nor an
        // undo button. The selected and undoing flags follow the same rule.
        options.isLatest = inputs.latestSha && version.sha == *inputs.latestSha;
        options.isSelected = inputs.selectedSha && version.sha == *inputs.selectedSha;
        options.isUndoing = inputs.undoingSha && version.sha == *inputs.undoingSha;
        options.showUndo = inputs.undoEnabled && options.isLatest;
        options.currentUserId = inputs.currentUserId;
        if (options.isSelected)
            selectedIndex = i;
        // The version is captured by value, so the row keeps its own summary after the inputs are
        // replaced. The callbacks are looked up at click time through the pane.
        auto onTap = [this, version] {
            // Moves the keyboard focus to the pane, so that keys work on the list after a click.
            setFocus(Qt::MouseFocusReason);
            if (m_callbacks.onSelect)
                m_callbacks.onSelect(version);
        };
        auto onUndo = [this, version] {
            if (m_callbacks.onUndo)
                m_callbacks.onUndo(version);
        };
        built.append(new CloudSyncHistorySidebarRow(options, onTap, onUndo));
    }
    placeRows(built, inputs.autofocus, inputs.focusRequest, selectedIndex, selectionChanged);
}

// Key_Right counts as handled even when no callback is set; other keys are reported as not
// handled.
bool CloudSyncVersionHistoryListPane::sideKey(int key)
{
    if (key != Qt::Key_Right)
        return false;
    if (m_callbacks.onEnterFiles)
        m_callbacks.onEnterFiles();
    return true;
}

// Steps from the selected version and stops at the ends. With three versions and the last
// selected, a step of 1 gives qBound(0, 3, 2) = 2, which is the current index, so onSelect is not
// called. When no version matches the selection, counting starts at index 0 and a step of 1
// selects index 1.
void CloudSyncVersionHistoryListPane::moveSelection(int step)
{
    int current = 0;
    for (int i = 0; i < m_inputs.versions.size(); ++i) {
        if (m_inputs.selectedSha && m_inputs.versions.at(i).sha == *m_inputs.selectedSha) {
            current = i;
            break;
        }
    }
    const int next = qBound(0, current + step, int(m_inputs.versions.size()) - 1);
    if (next != current && m_callbacks.onSelect)
        m_callbacks.onSelect(m_inputs.versions.at(next));
}

} // namespace orvane
