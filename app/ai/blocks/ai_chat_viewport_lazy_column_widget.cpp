/*
 * Lays out a long column in which only rows near the viewport need to exist as widgets; the rest
 * are empty stretches of measured or estimated height. setItems takes the row callbacks and
 * refreshes what is mounted. Scrolling, measuring and reparenting go through _scheduleSync, after
 * which _resolveMounted picks the indices and _applyMounted deletes and builds probes. A probe
 * reports its real height to _onChildExtent, which may ask for another sync. Rows beyond a frame's
 * share wait in m_heldBack for a later pass.
 */
#include "app/ai/blocks/ai_chat_viewport_lazy_column_widget.h"

#include "app/ai/blocks/ai_chat_lazy_extent_probe.h"
#include "app/ai/blocks/ai_chat_viewport_lazy_range_helper.h"
#include "app/core/after_frame.h"
#include "app/core/clock.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/ui/orvane_scrollable.h"

#include <QAbstractScrollArea>
#include <QEvent>

#include <algorithm>
#include <cmath>

namespace orvane {

// The time one pass has spent building or refreshing rows, from its first
// one on.
class AiChatViewportLazyColumnWidget::BuildBudget {
public:
    // Whether the rows built so far took the pass's share of a frame; the
    // first row is always built.
    bool spent() const { return m_startMs && Clock::instance().nowMs() - *m_startMs >= kBuildBudgetMs; }
    // Called before the work on a row, so that the first row's own cost counts; later calls leave
    // the start time alone.
    void charge()
    {
        if (!m_startMs)
            m_startMs = Clock::instance().nowMs();
    }

private:
    std::optional<qint64> m_startMs;
};

AiChatViewportLazyColumnWidget::AiChatViewportLazyColumnWidget(const Settings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings)
{
    // Makes layouts ask heightForWidth, as wrapped rows grow taller when the column gets narrower.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

AiChatViewportLazyColumnWidget::~AiChatViewportLazyColumnWidget()
{
    // Both slots use members of this class. QObject would cut the connections only in its own
    // destructor, when those members are already gone.
    disconnect(m_offsetConnection);
    disconnect(m_scrollingConnection);
}

// Rows are known by index, and the key tells whether an index still shows the same thing. With the
// same key the refresher may update the view in place; otherwise the probe stays and gets a new
// view, or the row is held back for a later pass.
void AiChatViewportLazyColumnWidget::setItems(int itemCount, ItemKey key, ItemRezerer rezerer,
                                              ItemRefresher refresher, ExtentEstimate estimate)
{
    itemCount = std::max(0, itemCount);
    m_key = std::move(key);
    m_rezerer = std::move(rezerer);
    m_refresher = std::move(refresher);
    m_estimate = std::move(estimate);
    bool reshaped = false;
    if (itemCount != m_itemCount) {
        reshaped = true;
        m_itemCount = itemCount;
        // Heights stay with their index, so rows added at the end cost no earlier measurement.
        _rowExtents.resize(itemCount);
        if (!_resolved) {
            // Until a window has been worked out, the boot choice is made again for the new count.
            // After that only indices past the end go, such as 7 to 9 when ten rows become seven,
            // and added rows come in with the sync.
            _mountedIndices = AiChatViewportLazyRangeHelper::bootIndices(itemCount, m_settings.bootHead,
                                                                         m_settings.bootTail);
        } else {
            _mountedIndices.erase(_mountedIndices.lower_bound(itemCount), _mountedIndices.end());
        }
    }
    // Rows that went away, then the built ones brought up to date: a row
    // that still has its key keeps its view.
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (!_mountedIndices.count(it->first)) {
            delete it->second.probe;
            it = m_built.erase(it);
            reshaped = true;
            continue;
        }
        ++it;
    }
    // No span means no limits: every row then counts as in view and is built in this pass.
    const std::optional<Span> span = _resolved ? _viewportSpan() : std::nullopt;
    const std::vector<double> tops = span ? slotTops() : std::vector<double>();
    // While a catch-up waits, this frame's share of rows is spent.
    int inViewLeft = m_catchUpScheduled ? 0 : kInViewBuildsPerFrame;
    BuildBudget budget;
    bool deferred = false;
    m_heldBack.erase(m_heldBack.lower_bound(m_itemCount), m_heldBack.end());
    std::set<int> kept;
    for (const int index : _mountedIndices) {
        const auto it = m_built.find(index);
        const QString now = it == m_built.end() || !m_key ? QString() : m_key(index);
        if (it != m_built.end() && now == it->second.key && m_refresher) {
            // Bringing a row up to date can cost as much as making it: once
            // this pass spent its share, a row out of view stands as a box
            // of its last height instead, and is built when it comes near.
            if (span && budget.spent() && !_inSpan(index, span, tops)) {
                delete it->second.probe;
                m_built.erase(it);
                m_heldBack.insert(index);
                reshaped = true;
                continue;
            }
            budget.charge();
            // A kept view that changes size says so itself (its layout asks
            // this column for a new one).
            if (m_refresher(it->second.probe->row(), index)) {
                // A refresher that answers false has not taken the change, and the row goes on to
                // be rebuilt below.
                kept.insert(index);
                continue;
            }
        }
        reshaped = true;
        // Without a view to measure against, every row is built now.
        const bool buildNow = !span || (_inSpan(index, span, tops) && inViewLeft > 0 && !budget.spent());
        if (!buildNow) {
            // The row stands as a box of its last height; the syncs build
            // it in turn.
            if (it != m_built.end()) {
                // Only the widget goes. The measured height stays in _rowExtents, so the rows
                // below do not jump.
                delete it->second.probe;
                m_built.erase(it);
            }
            m_heldBack.insert(index);
            // Only a gap the user can see calls for a catch-up in the next frame; other rows wait
            // for a sync.
            deferred = deferred || _inSpan(index, span, tops);
            continue;
        }
        if (span)
            --inViewLeft;
        budget.charge();
        if (it == m_built.end()) {
            _build(index);
        } else {
            it->second.key = now;
            m_heldBack.erase(index);
            it->second.probe->replaceRow(m_rezerer ? m_rezerer(it->second.probe, index) : nullptr);
        }
        kept.insert(index);
    }
    // Rows held back are left out, so the next sync sees them missing and can build them.
    _mountedIndices = std::move(kept);
    // Only a change of what the column plans with moves the rows: on most
    // refreshes of a streaming reply nothing here changed.
    const int width = this->width();
    // The height last given out for this width is compared with a fresh sum. Without such an entry
    // there is nothing to compare, and the layout is redone.
    const auto known = std::find_if(m_planned.cbegin(), m_planned.cend(),
                                    [width](const PlannedHeight &planned) { return planned.width == width; });
    const bool sameHeight = !reshaped && known != m_planned.cend() && known->height == plannedHeight(width);
    if (!sameHeight)
        _changed();
    _scheduleSync();
    if (deferred)
        _scheduleCatchUp();
}

QWidget *AiChatViewportLazyColumnWidget::viewAt(int index) const
{
    const auto it = m_built.find(index);
    return it == m_built.end() ? nullptr : it->second.probe->row();
}

std::optional<double> AiChatViewportLazyColumnWidget::rowExtent(int index) const
{
    if (index < 0 || index >= _rowExtents.size())
        return std::nullopt;
    return _rowExtents.at(index);
}

double AiChatViewportLazyColumnWidget::_fallbackFor(int index) const
{
    const double estimate = m_estimate ? m_estimate(index) : 0;
    return estimate > 0 ? estimate : m_settings.fallbackExtent;
}

double AiChatViewportLazyColumnWidget::_slotHeight(int index) const
{
    // A measured height wins, then the caller's estimate if it is above zero, then the fixed
    // fallback.
    const std::optional<double> measured = rowExtent(index);
    if (measured && *measured > 0)
        return *measured;
    return _fallbackFor(index);
}

double AiChatViewportLazyColumnWidget::slotTop(int index) const
{
    // Each row above brings its spacing along: heights of 40 and 60 with a spacing of 8 put row 2
    // at 116.
    double top = 0;
    for (int i = 0; i < index && i < m_itemCount; ++i)
        top += _slotHeight(i) + m_settings.spacing;
    return top;
}

void AiChatViewportLazyColumnWidget::_onChildExtent(int index, double height)
{
    if (index < 0 || index >= m_itemCount || height <= 0)
        return;
    const std::optional<double> stored = _rowExtents.at(index);
    // This ends the cycle of measuring and syncing: a report of 120 after 120 stops here, while
    // 121 is stored and may move the window.
    if (stored && std::abs(*stored - height) < 0.5)
        return;
    _rowExtents[index] = height;
    _scheduleSync();
}

// ---- Which rows are built --------------------------------------------------------------

std::vector<double> AiChatViewportLazyColumnWidget::slotTops() const
{
    // One running sum for all rows; calling slotTop for each would add up the earlier rows again
    // every time. Both must use the same step of height plus spacing.
    std::vector<double> tops(size_t(m_itemCount), 0);
    double top = 0;
    for (int i = 0; i < m_itemCount; ++i) {
        tops[size_t(i)] = top;
        top += _slotHeight(i) + m_settings.spacing;
    }
    return tops;
}

std::optional<AiChatViewportLazyColumnWidget::Span> AiChatViewportLazyColumnWidget::_viewportSpan() const
{
    const OrvaneScrollPosition *position = _attachedPosition;
    QWidget *viewport = m_area ? m_area->viewport() : nullptr;
    if (!position || !position->pixels() || !viewport || !isVisible() || !testAttribute(Qt::WA_Resized)
        || !viewport->isAncestorOf(this))
        return std::nullopt;
    // The scroll offset that brings the column's top to the viewport's top.
    const double pixels = *position->pixels();
    // Adding the offset cancels the scroll. Scrolled by 500 with the column's top at -300 in the
    // viewport, the column starts at 200 in the content, so the visible part starts at 500 - 200 =
    // 300 within the column.
    const double columnOffset = double(mapTo(viewport, QPoint(0, 0)).y()) + pixels;
    double viewportTop = pixels;
    const std::optional<double> low = position->minScrollExtent();
    const std::optional<double> high = position->maxScrollExtent();
    // An offset pulled past either end would move the span off the rows that are about to come
    // back; 1050 with a maximum of 1000 counts as 1000.
    if (low && high && *low <= *high)
        viewportTop = std::clamp(pixels, *low, *high);
    const double localTop = viewportTop - columnOffset;
    return Span{localTop, localTop + position->viewportDimension()};
}

// Picks the rows that should be mounted. Only an answer worked out from a real viewport sets
// fromWindow, which is what ends the boot stage.
AiChatViewportLazyColumnWidget::Resolution AiChatViewportLazyColumnWidget::_resolveMounted()
{
    Resolution answer;
    if (m_itemCount <= 0)
        return answer;
    const auto everyRow = [this] {
        std::set<int> all;
        for (int i = 0; i < m_itemCount; ++i)
            all.insert(i);
        return all;
    };
    const auto asBefore = [this] {
        return _resolved ? _mountedIndices
                         : AiChatViewportLazyRangeHelper::bootIndices(m_itemCount, m_settings.bootHead,
                                                                      m_settings.bootTail);
    };
    // The column may have moved under another scroll area since it last looked.
    _attachPosition();
    OrvaneScrollPosition *position = _attachedPosition;
    // Without a scroll position there is no window to choose by, so all rows are mounted.
    if (!position || !position->pixels()) {
        answer.indices = everyRow();
        return answer;
    }
    // A hidden or unsized column has no usable geometry yet, so the current choice stands until it
    // is shown or laid out.
    if (!isVisible() || !testAttribute(Qt::WA_Resized)) {
        answer.indices = asBefore();
        return answer;
    }
    if (!m_area || !m_area->viewport()) {
        answer.indices = everyRow();
        return answer;
    }
    const std::optional<Span> span = _viewportSpan();
    if (!span) {
        answer.indices = asBefore();
        return answer;
    }
    // Rows a little outside the view are mounted ahead of the scroll: a span of 300 to 900 with an
    // overscan of 400 gives -100 to 1300.
    const double windowStart = span->top - m_settings.overscan;
    const double windowEnd = span->bottom + m_settings.overscan;
    const auto [first, last] = AiChatViewportLazyRangeHelper::indicesForWindow(
        _rowExtents, [this](int i) { return _fallbackFor(i); }, m_itemCount, windowEnd, windowStart,
        m_settings.spacing);
    std::set<int> window;
    // A negative first leaves the window empty.
    for (int i = first; first >= 0 && i <= last; ++i)
        window.insert(i);
    const bool scrolling = position->isScrolling()
                           || position->userScrollDirection() != OrvaneScrollPosition::ScrollDirection::Idle;
    // The end of a scroll sets _scrollSettled for one pass, which may then let go of rows even if
    // the direction is not idle yet. It is cleared at once so that the next gesture keeps its rows
    // again.
    const bool keepCurrent = scrolling && !_scrollSettled;
    _scrollSettled = false;
    answer.indices = AiChatViewportLazyRangeHelper::mountedForWindow(_mountedIndices, keepCurrent && _resolved, window);
    // The mounted set lacks these rows, so those inside the window are added whatever the helper
    // answers in the middle of a scroll.
    for (const int index : m_heldBack) {
        if (window.count(index))
            answer.indices.insert(index);
    }
    answer.fromWindow = true;
    return answer;
}

void AiChatViewportLazyColumnWidget::_scheduleSync()
{
    if (_syncScheduled)
        return;
    // Many requests in one frame become one sync. The flag is cleared before the sync runs, so the
    // sync can ask for the next one.
    _syncScheduled = true;
    afterFrame(this, [this] {
        _syncScheduled = false;
        // Scroll signals are ignored until this is set, so they start no sync ahead of the first
        // one.
        _synced = true;
        _syncMounted();
    });
}

void AiChatViewportLazyColumnWidget::_syncMounted()
{
    const Resolution next = _resolveMounted();
    if (next.fromWindow)
        _resolved = true;
    if (next.indices == _mountedIndices)
        return;
    _applyMounted(next.indices);
}

// Deletes the rows no longer wanted, then builds missing ones as far as this frame's share goes.
void AiChatViewportLazyColumnWidget::_applyMounted(const std::set<int> &indices)
{
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (!indices.count(it->first)) {
            delete it->second.probe;
            it = m_built.erase(it);
            continue;
        }
        ++it;
    }
    const std::optional<Span> span = _viewportSpan();
    const std::vector<double> tops = span ? slotTops() : std::vector<double>();
    // While a catch-up waits, this frame's share of rows is spent: syncs
    // that measuring the new rows asks for build nothing more.
    int offscreenLeft = m_catchUpScheduled ? 0 : kOffscreenBuildsPerFrame;
    int inViewLeft = m_catchUpScheduled ? 0 : kInViewBuildsPerFrame;
    BuildBudget budget;
    bool deferred = false;
    // Started afresh, so an index that left the window is forgotten; rows that still have to wait
    // are put back below.
    m_heldBack.clear();
    std::set<int> built;
    for (const int index : indices) {
        if (!m_built.count(index)) {
            const bool inView = _inSpan(index, span, tops);
            // Indices run upwards, so rows above the view come first. Separate counts keep them
            // from using up the number meant for rows in view.
            int &left = inView ? inViewLeft : offscreenLeft;
            // The limits hold only with a span; without one the count may drop below zero and
            // means nothing.
            if (span && (left <= 0 || budget.spent())) {
                deferred = true;
                m_heldBack.insert(index);
                continue;
            }
            --left;
            budget.charge();
            _build(index);
        }
        built.insert(index);
    }
    // Records what was really built, not what was asked for, so the following pass finds the
    // difference.
    _mountedIndices = std::move(built);
    _changed();
    if (deferred)
        _scheduleCatchUp();
}

void AiChatViewportLazyColumnWidget::_scheduleCatchUp()
{
    if (m_catchUpScheduled)
        return;
    m_catchUpScheduled = true;
    AfterFrame::scheduleNextFrame(this, [this] {
        // Passes get a share of zero while the flag is set. Clearing it first gives this one a
        // full share and lets it schedule the next catch-up.
        m_catchUpScheduled = false;
        _syncMounted();
    });
}

bool AiChatViewportLazyColumnWidget::_inSpan(int index, const std::optional<Span> &span,
                                             const std::vector<double> &tops) const
{
    // The missing span must be tested first, because tops is empty then. Touching counts as in
    // view: a row from 100 to 140 is in a span that starts at 140.
    return !span || (tops[size_t(index)] + _slotHeight(index) >= span->top && tops[size_t(index)] <= span->bottom);
}

void AiChatViewportLazyColumnWidget::_build(int index)
{
    // The probe is made empty first because the row's maker is handed the probe to build in.
    auto *probe = new AiChatLazyExtentProbe(
        index, [this](int at, double height) { _onChildExtent(at, height); }, nullptr, this);
    probe->replaceRow(m_rezerer ? m_rezerer(probe, index) : nullptr);
    m_built[index] = Built{m_key ? m_key(index) : QString(), probe};
    m_heldBack.erase(index);
    // A child added to a parent that is already visible stays hidden until it is shown.
    probe->show();
}

// ---- The enclosing scroll area ---------------------------------------------------------

void AiChatViewportLazyColumnWidget::_attachPosition()
{
    QAbstractScrollArea *area = nullptr;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        auto *candidate = qobject_cast<QAbstractScrollArea *>(up);
        // Being below a scroll area is not enough: the column must be inside its viewport to
        // scroll with it.
        if (candidate && candidate->viewport() && candidate->viewport()->isAncestorOf(this)) {
            area = candidate;
            break;
        }
    }
    OrvaneScrollPosition *position = nullptr;
    if (area) {
        // Direct children only, so that a scroll area nested further in does not lend its
        // position.
        const QList<OrvaneScrollable *> scrollables = area->findChildren<OrvaneScrollable *>(QString(), Qt::FindDirectChildrenOnly);
        for (OrvaneScrollable *scrollable : scrollables) {
            if (scrollable->axis() == Qt::Vertical && scrollable->position()) {
                position = scrollable->position();
                break;
            }
        }
    }
    m_area = area;
    if (position == _attachedPosition)
        return;
    // Both connections go before the switch, or the former position would keep asking this column
    // for syncs.
    disconnect(m_offsetConnection);
    disconnect(m_scrollingConnection);
    _attachedPosition = position;
    if (!position)
        return;
    m_offsetConnection = connect(position, &OrvaneScrollPosition::changed, this, [this] {
        const OrvaneScrollPosition *at = _attachedPosition;
        if (!_synced || !at)
            return;
        // Mid-gesture the built rows stay; the rest of the scroll is caught
        // up when it ends.
        if (!at->isScrolling() && at->userScrollDirection() == OrvaneScrollPosition::ScrollDirection::Idle)
            _scheduleSync();
    });
    m_scrollingConnection = connect(position, &OrvaneScrollPosition::isScrollingChanged, this, [this](bool scrolling) {
        if (!_synced)
            return;
        if (!scrolling)
            _scrollSettled = true;
        _scheduleSync();
    });
}

bool AiChatViewportLazyColumnWidget::event(QEvent *event)
{
    switch (event->type()) {
    // The column places its rows without a QLayout, so a row's updateGeometry arrives here.
    // _changed moves the rows and passes the request on to the column's own parent.
    case QEvent::LayoutRequest:
        // A built row changed its size.
        _changed();
        return true;
    case QEvent::ParentChange:
        _attachPosition();
        _scheduleSync();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void AiChatViewportLazyColumnWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _attachPosition();
    _scheduleSync();
}

// ---- Layout ---------------------------------------------------------------------------

int AiChatViewportLazyColumnWidget::rowHeight(int index, int width) const
{
    const auto it = m_built.find(index);
    if (it == m_built.end())
        return int(std::lround(_slotHeight(index)));
    // A built row is asked at the given width, while a row without a view above answers the same
    // height for any width.
    const AiChatLazyExtentProbe *probe = it->second.probe;
    const int height = probe->hasHeightForWidth() ? probe->heightForWidth(width) : probe->sizeHint().height();
    return std::max(0, height);
}

int AiChatViewportLazyColumnWidget::plannedHeight(int width) const
{
    double total = 0;
    for (int i = 0; i < m_itemCount; ++i) {
        // Spacing goes only between rows: 40, 60 and 50 with a spacing of 8 make 166. The sum is
        // rounded up at the end so that a fraction does not cut the last row.
        if (i > 0)
            total += m_settings.spacing;
        total += rowHeight(i, width);
    }
    return int(std::ceil(total));
}

int AiChatViewportLazyColumnWidget::heightForWidth(int width) const
{
    for (const PlannedHeight &known : m_planned) {
        if (known.width == width)
            return known.height;
    }
    const int height = plannedHeight(width);
    // A small ring of answers: when it is full, the oldest width is overwritten. Entries hold only
    // while the rows keep their heights, so such a change has to go through _changed.
    m_planned[m_nextPlanned] = PlannedHeight{width, height};
    m_nextPlanned = (m_nextPlanned + 1) % m_planned.size();
    return height;
}

QSize AiChatViewportLazyColumnWidget::sizeHint() const
{
    // The natural width is the width the column has: a layout that sizes its
    // parent then asks for the height at the width the rows are laid out at,
    // and every row answers from what it already measured.
    if (testAttribute(Qt::WA_Resized) && width() > 0)
        return QSize(width(), heightForWidth(width()));
    // Before the first layout the widest built row gives the width.
    int natural = 0;
    for (const auto &[index, built] : m_built)
        natural = std::max(natural, built.probe->sizeHint().width());
    return QSize(natural, heightForWidth(natural));
}

// Zero spares the layout from having to measure rows for a minimum.
QSize AiChatViewportLazyColumnWidget::minimumSizeHint() const { return QSize(0, 0); }

void AiChatViewportLazyColumnWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _layoutRows();
}

void AiChatViewportLazyColumnWidget::_layoutRows()
{
    if (m_built.empty())
        return;
    const int width = this->width();
    double top = 0;
    for (int i = 0; i < m_itemCount; ++i) {
        if (i > 0)
            top += m_settings.spacing;
        // Must be the height plannedHeight adds up, or the rows would not fill the column exactly.
        const int height = rowHeight(i, width);
        if (const auto it = m_built.find(i); it != m_built.end()) {
            const QRect place(0, int(std::lround(top)), width, height);
            // Rows that stay where they are get no needless geometry call.
            if (it->second.probe->geometry() != place)
                it->second.probe->setGeometry(place);
        }
        top += height;
    }
}

void AiChatViewportLazyColumnWidget::_changed()
{
    // The kept heights go first, since updateGeometry makes the parent ask again and it would get
    // the old answer. The rows are placed here as well because a column that ends up with the same
    // size gets no resizeEvent.
    m_planned.fill(PlannedHeight{});
    _layoutRows();
    updateGeometry();
}

} // namespace orvane
