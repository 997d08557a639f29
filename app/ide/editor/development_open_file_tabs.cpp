/*
 * Draws the open files as a scrolling row of tabs and turns clicks and drags into the owner's
 * callbacks. setPaths takes the list, the selection and the unsaved marks, and the strip asks the
 * builder lambda for a tab by index, which reads that stored state. Nothing here alters the list
 * itself: select, close and reorder go out through Actions, and a new list comes back through
 * setPaths. A reveal then runs after the frame and tries again on later frames until the selected
 * tab has been laid out and can be measured.
 */
#include "app/ide/editor/development_open_file_tabs.h"

#include "app/ai/markup/ai_path_display_helper.h"
#include "app/ai/panel/ai_chat_tab_strip_rules.h"
#include "app/core/after_frame.h"
#include "app/ai/blocks/chat_mermaid_preview_helper.h"
#include "app/ide/editor/development_editor_body_rules.h"
#include "app/ui/ide_file_icon.h"
#include "app/ui/ide_reorderable_horizontal_strip.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QToolButton>

namespace orvane {
namespace {

constexpr int kOpenTabLabelWidth = 140;

// Used for comparing and labelling, so "lib\a.cpp" and "lib/a.cpp" count as one file. The
// callbacks still get the path as it was given to setPaths.
QString openTabsSlashes(const QString &path) { return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')); }

} // namespace

// Label, selection, library tint and unsaved mark are fixed for the tab's life; hover is the one
// state that changes later. A change in the others needs a new tab.
DevelopmentOpenFileTab::DevelopmentOpenFileTab(const QString &label, bool external, bool selected, bool unsaved,
                                               std::function<void()> onSelect, std::function<void()> onClose,
                                               QWidget *parent)
    : QWidget(parent), m_label(label), m_external(external), m_selected(selected), m_onSelect(std::move(onSelect))
{
    setFixedHeight(36);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 6, 0);
    row->setSpacing(6);
    // A label may carry folders to tell it from others, such as "src/main.cpp"; the icon is chosen
    // by the last part, "main.cpp".
    row->addWidget(new IdeFileIcon(label.section(QLatin1Char('/'), -1), selected, 15.0, this));
    auto *text = new QLabel(this);
    text->setTextFormat(Qt::PlainText);
    QFont font = text->font();
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    text->setFont(font);
    // Measured after setFont, because the selected tab's heavier weight is wider and the cut at
    // 140 pixels must be computed with the font that is drawn.
    text->setText(text->fontMetrics().elidedText(label, Qt::ElideRight, kOpenTabLabelWidth));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText,
                     selected ? QColor::fromRgba(OrvaneColors::text) : QColor::fromRgba(OrvaneColors::mutedText));
    text->setPalette(palette);
    row->addWidget(text);
    // The pointer doubles as the flag: isUnsaved() is true exactly when this label was made.
    if (unsaved) {
        m_unsavedMark = new QLabel(QStringLiteral("●"), this);
        m_unsavedMark->setTextFormat(Qt::PlainText);
        m_unsavedMark->setToolTip(QStringLiteral("Unsaved changes"));
        m_unsavedMark->setAccessibleName(QStringLiteral("Unsaved changes"));
        QPalette markPalette = m_unsavedMark->palette();
        markPalette.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::amber));
        m_unsavedMark->setPalette(markPalette);
        row->addWidget(m_unsavedMark);
    }
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("×"));
    m_close->setToolTip(QStringLiteral("Close tab"));
    m_close->setAutoRaise(true);
    // The button consumes its own left click, so closing a tab does not also select it through
    // mouseReleaseEvent.
    connect(m_close, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    row->addWidget(m_close);
    if (external)
        setToolTip(QStringLiteral("Library file (outside project)"));
}

// Library tint wins over the ordinary colours, and selection wins over hover. A library tab has an
// accent alpha of 0.12 at rest, 0.2 under the mouse and 0.28 when selected, hovered or not.
QColor DevelopmentOpenFileTab::background() const
{
    if (m_external) {
        if (m_selected)
            return withAlphaColor(OrvaneColors::accent, 0.28);
        return withAlphaColor(OrvaneColors::accent, m_hovered ? 0.2 : 0.12);
    }
    if (m_selected)
        return QColor::fromRgba(OrvaneColors::hoverSurface);
    return QColor::fromRgba(m_hovered ? OrvaneColors::raisedSurface : OrvaneColors::pressedSurface);
}

void DevelopmentOpenFileTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(m_selected ? OrvaneColors::strongLine : OrvaneColors::softLine), 1));
    painter.setBrush(background());
    // The one-pixel pen is centred on the outline, so the half-pixel inset keeps the border inside
    // the widget: a 100 by 36 tab draws a 99 by 35 rectangle starting at 0.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void DevelopmentOpenFileTab::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void DevelopmentOpenFileTab::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

// Selection happens on release, and only inside the tab, so a press can be abandoned by moving off
// before letting go.
void DevelopmentOpenFileTab::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onSelect)
        m_onSelect();
}

DevelopmentOpenFileTabs::DevelopmentOpenFileTabs(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_scroll(std::make_unique<OrvaneScrollController>())
{
    setFixedHeight(36);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(6, 0, 6, 0);
    // The first callback identifies an item by its path and answers an empty string past the end
    // of the list; the second makes the tab for an index, or null when the index is outside the
    // list.
    m_strip = new IdeReorderableHorizontalStrip(
        0, [this](int index) { return QVariant(index < m_paths.size() ? m_paths.at(index) : QString()); },
        [this](QWidget *context, int index) -> QWidget * {
            if (index < 0 || index >= m_paths.size())
                return nullptr;
            const QString path = m_paths.at(index);
            const bool selected = m_selected && openTabsSlashes(*m_selected) == openTabsSlashes(path);
            // Both callbacks capture the path by value, so a tab keeps acting on its own file even
            // if m_paths has changed since it was built.
            auto *tab = new DevelopmentOpenFileTab(
                m_labels.value(index), DevelopmentEditorBodyRules::isExternalPath(path), selected,
                m_unsaved.contains(openTabsSlashes(path)),
                [this, path] {
                    if (m_actions.select)
                        m_actions.select(path);
                },
                [this, path] {
                    if (m_actions.close)
                        m_actions.close(path);
                },
                context);
            // Indices need not arrive in order: building index 3 first grows the list to four,
            // with null entries for 0 to 2. The QPointers turn null by themselves when the strip
            // deletes a tab.
            while (m_tabs.size() <= index)
                m_tabs.append(QPointer<DevelopmentOpenFileTab>());
            m_tabs[index] = tab;
            return tab;
        },
        [this](int from, int insertion) {
            // The strip counts the drop place before the tab is taken out;
            // the session inserts after the removal.
            const int to = AiChatTabStripRules::finalReorderIndex(from, insertion);
            // m_paths is left as it was here; the new order shows once the owner passes it to
            // setPaths.
            if (m_actions.reorder)
                m_actions.reorder(from, to);
        },
        m_scroll.get(), 4.0, 0.0, this);
    m_layout->addWidget(m_strip);
}

// Members are destroyed after this body, but child widgets only later in QWidget's destructor.
// Left to that order, m_scroll would be gone while the strip still used it.
DevelopmentOpenFileTabs::~DevelopmentOpenFileTabs()
{
    // The strip's scrollable listens to the controller: it goes first.
    delete m_strip;
    m_strip = nullptr;
}

// Null also stands for a tab not built yet or already deleted, so callers must check even for a
// valid index.
DevelopmentOpenFileTab *DevelopmentOpenFileTabs::tabAt(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs.at(index).data() : nullptr;
}

// The first pass gathers the paths a label must differ from, the second makes the labels in the
// same order as the input. Library files stay in that list, so a project file is also told apart
// from a library file of the same name; chat diagrams do not count.
QStringList DevelopmentOpenFileTabs::labelsFor(const QStringList &paths)
{
    QStringList projectPaths;
    for (const QString &path : paths) {
        if (!ChatMermaidPreviewHelper::isPreviewPath(path))
            projectPaths.append(openTabsSlashes(path));
    }
    QStringList labels;
    for (const QString &path : paths) {
        if (ChatMermaidPreviewHelper::isPreviewPath(path)) {
            labels.append(ChatMermaidPreviewHelper::tabLabelForPath(openTabsSlashes(path)));
        } else if (DevelopmentEditorBodyRules::isExternalPath(path)) {
            labels.append(openTabsSlashes(path).section(QLatin1Char('/'), -1));
        } else {
            QStringList others = projectPaths;
            // The file's own path is taken out first, or it would clash with itself.
            others.removeOne(openTabsSlashes(path));
            labels.append(AiPathDisplayHelper::uniqueAmong(openTabsSlashes(path), others));
        }
    }
    return labels;
}

// [a, b, c] to [b, a, c] is a reorder, [a, b] to [a, c] is not. A mere change of slash direction
// is not a difference.
bool DevelopmentOpenFileTabs::isReorderOnly(const QStringList &previous, const QStringList &next)
{
    if (previous.size() != next.size())
        return false;
    QSet<QString> before;
    QSet<QString> after;
    for (const QString &path : previous)
        before.insert(openTabsSlashes(path));
    for (const QString &path : next)
        after.insert(openTabsSlashes(path));
    return before.size() == after.size() && after.contains(before);
}

void DevelopmentOpenFileTabs::setPaths(const QStringList &paths, const std::optional<QString> &selectedPath,
                                       const QSet<QString> &unsavedPaths)
{
    const QStringList previous = m_paths;
    const std::optional<QString> previousSelected = m_selected;
    const bool listChanged = previous != paths;
    // Normalised once here, since the tab builder looks paths up in this set in their
    // forward-slash form.
    QSet<QString> unsaved;
    for (const QString &path : unsavedPaths)
        unsaved.insert(openTabsSlashes(path));
    const bool marksChanged = unsaved != m_unsaved;
    // Returning early keeps the existing tabs, with their hover state and the scroll position,
    // when a repeated call brings nothing new.
    if (!listChanged && previousSelected == selectedPath && !marksChanged)
        return;
    // The builder reads these fields, so they are all set before setItemCount. m_tabs is emptied
    // before it too, as clearing afterwards could drop tabs just registered.
    m_paths = paths;
    m_selected = selectedPath;
    m_unsaved = unsaved;
    m_labels = labelsFor(paths);
    m_tabs.clear();
    m_strip->setItemCount(int(paths.size()));
    // New marks rebuild the tabs in place; the selected one stays in view.
    if (previousSelected != selectedPath || (listChanged && !isReorderOnly(previous, paths)) ||
        (marksChanged && !listChanged))
        scheduleScrollToSelectedTab();
}

void DevelopmentOpenFileTabs::scheduleScrollToSelectedTab(int attempt)
{
    // Retries count as well, so one change of selection can add up to 17.
    ++m_revealRequests;
    // The callback runs in a later frame, when the widget may already be gone.
    const QPointer<DevelopmentOpenFileTabs> self(this);
    const auto reveal = [self, attempt] {
        if (!self)
            return;
        // Attempts run from 0 to 16; a failure at 16 gives up quietly and leaves the scroll where
        // it is.
        if (!self->scrollToSelectedTab() && attempt < revealAttempts - 1)
            self->scheduleScrollToSelectedTab(attempt + 1);
    };
    // A retry waits for the next frame: queued within this one it would run
    // at once, before the new tabs are shown and laid out, and all the
    // attempts would be spent before the tab could be found.
    if (attempt == 0)
        afterFrame(this, reveal);
    else
        AfterFrame::scheduleNextFrame(this, reveal);
}

// Both boxes must share one coordinate system. At offset 100 with a viewport from 0 to 300, a tab
// at 290 to 390 gives 100 + 390 - 300 = 190, and one at -50 to 50 gives 100 - 50 = 50. The result
// may lie outside the scroll range; the caller clamps it.
std::optional<double> DevelopmentOpenFileTabs::revealOffset(double pixels, const QRectF &tab, const QRectF &viewport)
{
    if (!AiChatTabStripRules::tabNeedsScrollToReveal(tab, viewport))
        return std::nullopt;
    // A tab wider than the viewport fails the width test and is aligned by its trailing edge.
    if (tab.left() - viewport.left() < AiChatTabStripRules::revealInset && tab.width() <= viewport.width())
        return pixels + tab.left() - viewport.left();
    return pixels + tab.right() - viewport.right();
}

// True means there is nothing left to do, including when no file is selected or the tab is already
// in view; false asks for another attempt.
bool DevelopmentOpenFileTabs::scrollToSelectedTab()
{
    if (!m_selected)
        return true;
    const qsizetype index = m_paths.indexOf(*m_selected);
    DevelopmentOpenFileTab *tab = tabAt(int(index));
    if (!tab || !isVisible() || !tab->isVisible())
        return false;
    // Pending layout requests are delivered now, so the positions measured below belong to the new
    // tabs and not to the previous arrangement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    OrvaneScrollPosition *position = OrvaneScrollControllerX::laidOutPositionOrNull(m_scroll.get());
    if (!position)
        return false;
    // Global coordinates make the two boxes comparable however deeply the tab is nested inside the
    // strip.
    const QRectF tabBox(QPointF(tab->mapToGlobal(QPoint(0, 0))), QSizeF(tab->size()));
    const QRectF viewportBox(QPointF(m_strip->mapToGlobal(QPoint(0, 0))), QSizeF(m_strip->size()));
    if (const std::optional<double> target = revealOffset(*position->pixels(), tabBox, viewportBox))
        position->animateTo(position->clampToRange(*target), revealAnimationMs);
    return true;
}

} // namespace orvane
