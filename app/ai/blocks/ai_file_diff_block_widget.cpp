// The file diff card: what it shows, its expansion and its collaborators.
// The repairs from the workspace and the opening of the file have files of
// their own.

#include "app/ai/blocks/ai_file_diff_block_widget.h"

#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/ai/blocks/code_diff_count_badge.h"
#include "app/ai/blocks/code_diff_view_widget.h"
#include "app/ai/blocks/media_preview_widget.h"
#include "app/ai/blocks/meta_badge.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_path_display_helper.h"
#include "app/ai/model/ai_file_diff_project_files.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/file_jobs.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/project_workspace_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/ui/orvane_scrollable.h"
#include "app/ui/orvane_shimmer.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The title on one line, cut with an ellipsis when the card is narrow.
class FileDiffCardTitleLabel : public QLabel {
public:
    explicit FileDiffCardTitleLabel(QWidget *parent = nullptr) : QLabel(parent)
    {
        // Without this QLabel guesses the format, and a name holding something like "<b>" could be
        // rendered as markup.
        setTextFormat(Qt::PlainText);
        // An ignored width lets the layout squeeze the label below its text; with a preferred
        // width a long title would push against the badges and the chevron instead of being
        // elided.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString &text)
    {
        // The whole text is kept apart from what the label shows, so that each refit starts from
        // it and a card that grows wider gets its cut letters back.
        m_full = text;
        refit();
    }
    const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }

private:
    // At width 0 there is nothing to fit into, so the full text stands until a resize brings a
    // real width.
    void refit() { setText(width() > 0 ? fontMetrics().elidedText(m_full, Qt::ElideRight, width()) : m_full); }
    QString m_full;
};

// The expand button, with the kit's ring while the keyboard is on it.
class FileDiffCardChevron : public QToolButton {
public:
    explicit FileDiffCardChevron(QWidget *parent) : QToolButton(parent) { OrvaneFocusRing::track(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The button is painted first so that the ring lies on top of it.
        QToolButton::paintEvent(event);
        QPainter painter(this);
        OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()), 6);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // The ring's handler gets the key first; only a key it does not take reaches the button,
        // so one press does not click twice.
        if (!OrvaneFocusRing::pressOnKey(event, [this] { click(); }))
            QToolButton::keyPressEvent(event);
    }
};

// A widget that leaves now: out of the tree at once, deleted once the
// event that replaced it (perhaps its own click) has returned.
void fileDiffCardDrop(QWidget *widget)
{
    // Null is accepted: the first _rebuildBody has no body to drop, and a layout item need not
    // hold a widget.
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Absent and empty text count the same here, unlike in _hasDiffContent, where an empty new content
// is still content.
bool fileDiffCardHasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }

} // namespace

AiFileDiffBlockWidget::AiFileDiffBlockWidget(const AiFileDiffActivity &activity, bool isLive,
                                             const std::optional<QString> &titleOverride, const QString &messageId,
                                             const QString &blockKey, QWidget *parent)
    : QWidget(parent), m_activity(activity), m_isLive(isLive), m_titleOverride(titleOverride), m_messageId(messageId),
      m_blockKey(blockKey)
{
    _mount();
}

// Only the address of the assistant is kept, so it must outlive each later use through
// _assistant().
AiFileDiffBlockWidget::AiFileDiffBlockWidget(ControllerAiAssistant &assistant, const AiFileDiffActivity &activity,
                                             bool isLive, const std::optional<QString> &titleOverride,
                                             const QString &messageId, const QString &blockKey, QWidget *parent)
    : QWidget(parent), m_activity(activity), m_isLive(isLive), m_titleOverride(titleOverride), m_messageId(messageId),
      m_blockKey(blockKey), m_givenAssistant(&assistant)
{
    _mount();
}

AiFileDiffBlockWidget::~AiFileDiffBlockWidget() = default;

// ---- Derived values ----------------------------------------------------------------------

void AiFileDiffBlockWidget::_setEnrichedActivity(std::optional<AiFileDiffActivity> enriched)
{
    // The parameter is taken by value, so setInput can pass the member itself. m_effective is
    // derived from the enriched card when there is one and else from the host's, and has to be
    // derived again whenever either changes.
    _enrichedActivity = std::move(enriched);
    m_effective = AiCursorFileDiffHelper::ensureDiffCounts(_enrichedActivity ? *_enrichedActivity : m_activity);
}

std::optional<QString> AiFileDiffBlockWidget::_storeKey() const
{
    // Without a key the expansion is neither restored nor saved, and the card simply starts
    // collapsed.
    return AiWorkLogExpansionStore::expansionStoreKey(m_messageId, m_blockKey);
}

bool AiFileDiffBlockWidget::_hasUsefulPreview() const
{
    const AiFileDiffActivity &card = _activity();
    // Lines alone are not enough: a preview with no additions and no deletions on a file that is
    // not new shows no change, and so invites enrichment.
    return !card.previewLines.isEmpty() && (card.additions > 0 || card.deletions > 0 || card.isNewFile);
}

bool AiFileDiffBlockWidget::_shouldEnrichMissingPreview() const
{
    // A preview can be useful by its counts and still look like a whole file dumped without its
    // baseline; such a card is enriched as well. Either way a project root is needed to read from.
    if (_hasUsefulPreview() && !AiCursorFileDiffHelper::looksLikeMissingBaselineDump(_activity()))
        return false;
    return _projectRoot().has_value();
}

qint64 AiFileDiffBlockWidget::_hiddenLineCount() const
{
    const AiFileDiffActivity &card = _activity();
    // While expanded, a complete diff hides nothing, then the diff's own positive remainder
    // counts, then the card's, with negatives raised to 0. An incomplete diff with remainder 0 on
    // a card with 12 left gives 12.
    if (_expanded) {
        if (AiCursorFileDiffHelper::isCompleteExpandedDiff(_expandedDiff))
            return 0;
        if (_expandedDiff && _expandedDiff->remainingLineCount > 0)
            return _expandedDiff->remainingLineCount;
        return std::max<qint64>(0, card.remainingLineCount);
    }
    return AiCursorFileDiffHelper::collapsedHiddenLineCount(card.previewLines, card.remainingLineCount);
}

bool AiFileDiffBlockWidget::_canExpand() const
{
    const AiFileDiffActivity &card = _activity();
    // An expanded card passes at once, so that it can be collapsed again even if its content has
    // since become empty.
    return _expanded || !card.previewLines.isEmpty() || _hiddenLineCount() >= 1 || card.hunkCount >= 2
           || (card.diffString && !card.diffString->trimmed().isEmpty()) || fileDiffCardHasText(card.newContent);
}

QList<AiDiffLine> AiFileDiffBlockWidget::_visibleLines() const
{
    const AiFileDiffActivity &card = _activity();
    // Until expanded lines have been worked out, the whole preview stands in for them, so the card
    // does not go blank.
    if (_expanded)
        return _expandedDiff ? _expandedDiff->lines : card.previewLines;
    return AiCursorFileDiffHelper::collapsedPreviewLines(card.previewLines);
}

bool AiFileDiffBlockWidget::_hasDiffContent() const
{
    const AiFileDiffActivity &card = _activity();
    // new content counts by being present, so a file that was emptied still has a diff to show.
    return card.newContent.has_value() || !card.previewLines.isEmpty() || card.isNewFile || card.additions > 0
           || card.deletions > 0;
}

// Goes by the host's path, not the enriched one, so enrichment cannot switch a card between media
// preview and diff.
bool AiFileDiffBlockWidget::_isMediaFile() const { return ProjectWorkspaceHelper::isMediaPreviewPath(m_activity.pathHint); }

QString AiFileDiffBlockWidget::title() const
{
    // A blank override is treated as none, and the title falls back to the path.
    if (m_titleOverride && !m_titleOverride->trimmed().isEmpty())
        return m_titleOverride->trimmed();
    return AiPathDisplayHelper::forChat(_activity().pathHint);
}

// isHidden asks about the button's own flag; isVisible would also be false whenever the card
// itself is not on screen.
QToolButton *AiFileDiffBlockWidget::chevron() const { return m_chevron && !m_chevron->isHidden() ? m_chevron : nullptr; }

// ---- What the card shows -------------------------------------------------------------------

void AiFileDiffBlockWidget::_mount()
{
    setObjectName(QStringLiteral("aiFileDiffCard"));
    // Has to come first: the title, badges and body below are all computed from the effective
    // card.
    _setEnrichedActivity(std::nullopt);
    m_layout = new QVBoxLayout(this);
    // The one-pixel margin leaves the outline drawn in paintEvent uncovered by the children.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    // _rebuild uses the title, badge row and chevron without null checks, so the header must exist
    // before it runs.
    _buildHeader();

    // A card created again under the same key comes back the way the user left it; a key the store
    // does not know means collapsed.
    if (const auto key = _storeKey())
        _expanded = AiWorkLogExpansionStore::instance().expandedOrNull(*key).value_or(false);
    _rebuild();

    if (_expanded) {
        // The expanded lines wait until after the frame, and the card shows its preview lines
        // meanwhile. The state is tested again because the user may have collapsed the card by
        // then, and a moving scroll leaves the preview in place.
        afterFrame(this, [this] {
            if (!_expanded || _enclosingScrollIsMoving())
                return;
            _ensureExpandedLines();
            _rebuild();
        });
    }
    if (_shouldEnrichMissingPreview()) {
        // m_activity is read when the callback runs, so an input set in the meantime is the one
        // that gets enriched.
        afterFrame(this, [this] { spawn(_enrichAsync(m_activity), QStringLiteral("AiFileDiffBlockWidget._enrichAsync")); });
    }
}

void AiFileDiffBlockWidget::_buildHeader()
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("diffHeaderRow"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(10, 6, 6, 6);
    rowLayout->setSpacing(6);

    auto *content = new QWidget;
    auto *contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(6);
    auto *title = new FileDiffCardTitleLabel(content);
    title->setObjectName(QStringLiteral("diffTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    QPalette titleColours = title->palette();
    titleColours.setColor(QPalette::WindowText, rgba(OrvaneColors::text));
    title->setPalette(titleColours);
    m_title = title;
    // The stretch gives the title all the spare width, while the badges keep their own size.
    contentLayout->addWidget(title, 1);
    m_badges = new QWidget(content);
    m_badgeRow = new QHBoxLayout(m_badges);
    m_badgeRow->setContentsMargins(0, 0, 0, 0);
    m_badgeRow->setSpacing(4);
    contentLayout->addWidget(m_badges);

    // A control of its own, so the keyboard reaches the file (Enter or
    // Space opens it, as a click does); the pointer sees no ink.
    m_headerTarget = new OrvaneInkWell(content, row);
    m_headerTarget->setObjectName(QStringLiteral("diffHeader"));
    m_headerTarget->setHoverColor(QColor(Qt::transparent)).setBorderRadius(6).setMouseCursor(Qt::PointingHandCursor);
    connect(m_headerTarget, &OrvaneInkWell::tapped, this,
            [this] { spawn(_openFile(), QStringLiteral("AiFileDiffBlockWidget._openFile")); });
    rowLayout->addWidget(m_headerTarget, 1);

    m_chevron = new FileDiffCardChevron(row);
    m_chevron->setObjectName(QStringLiteral("diffChevron"));
    m_chevron->setAutoRaise(true);
    m_chevron->setCursor(Qt::PointingHandCursor);
    m_chevron->setFixedSize(22, 22);
    connect(m_chevron, &QToolButton::clicked, this, [this] { _toggleExpanded(); });
    rowLayout->addWidget(m_chevron);
    m_layout->addWidget(row);
}

void AiFileDiffBlockWidget::_rebuild()
{
    // The cast holds because _buildHeader stores exactly this type in m_title. This method must
    // run after every change to the card or to its expansion, as the parts are refreshed only from
    // here.
    static_cast<FileDiffCardTitleLabel *>(m_title)->setFullText(title());
    _rebuildBadges();
    // Media files have no diff to unfold, and a card without diff content has nothing below its
    // header, so neither gets the button.
    const bool showChevron = !_isMediaFile() && _hasDiffContent() && _canExpand();
    m_chevron->setVisible(showChevron);
    if (showChevron) {
        const QString glyph = _expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right");
        m_chevron->setIcon(QIcon(OrvaneIcons::pixmap(glyph, 18, rgba(OrvaneColors::mutedText))));
        m_chevron->setProperty("expanded", _expanded);
    }
    _rebuildBody();
    update();
}

void AiFileDiffBlockWidget::_rebuildBadges()
{
    // takeAt hands over the layout item but not the widget in it, so the item is deleted here and
    // the widget is dropped separately.
    while (QLayoutItem *item = m_badgeRow->takeAt(0)) {
        fileDiffCardDrop(item->widget());
        delete item;
    }
    const AiFileDiffActivity &card = _activity();
    if (!_isMediaFile()) {
        if (card.additions > 0)
            m_badgeRow->addWidget(new CodeDiffCountBadge(card.additions, m_palette, true, m_badges));
        if (card.deletions > 0)
            m_badgeRow->addWidget(new CodeDiffCountBadge(card.deletions, m_palette, false, m_badges));
    }
    // A new file with no counts would otherwise have an empty badge row; while the card is live
    // the busy mark fills that place.
    if (card.isNewFile && card.additions == 0 && card.deletions == 0 && !m_isLive)
        m_badgeRow->addWidget(new MetaBadge(m_badges));
    if (m_isLive) {
        auto *busy = new OrvaneBusyMark(12, m_badges);
        busy->setObjectName(QStringLiteral("diffBusyMark"));
        m_badgeRow->addWidget(busy);
    }
    // A widget added to a shown parent shows only on the event loop's next
    // pass; shown now, the header is measured and drawn with its counts at
    // once instead of a frame without them.
    for (int i = 0; i < m_badgeRow->count(); ++i) {
        if (QWidget *badge = m_badgeRow->itemAt(i)->widget())
            badge->show();
    }
    // A hidden row takes no spacing in the layout, so the title can use the full width.
    m_badges->setVisible(m_badgeRow->count() > 0);
}

void AiFileDiffBlockWidget::_rebuildBody()
{
    // m_diffView and m_mediaPreview point at the same widget as m_body, so all three are cleared
    // together; one left behind would dangle after the deferred delete.
    fileDiffCardDrop(m_body);
    m_body = nullptr;
    m_diffView = nullptr;
    m_mediaPreview = nullptr;
    if (_isMediaFile()) {
        const std::optional<QString> root = _projectRoot();
        const std::optional<QString> path = _confinedEditorPath(root, m_activity.pathHint);
        // An unconfined path is previewed from nowhere: its name and glyph.
        m_mediaPreview = new MediaPreviewWidget(path.value_or(m_activity.pathHint), path ? root : std::nullopt,
                                                m_palette.background, this);
        m_mediaPreview->setProperty("previewKey", QStringLiteral("ai-diff-media|") + m_activity.pathHint);
        m_mediaPreview->setFixedHeight(kMediaPreviewHeight);
        m_body = m_mediaPreview;
        m_layout->addWidget(m_body);
        return;
    }
    const QList<AiDiffLine> lines = _visibleLines();
    // With nothing to show there is no body, and the card is its header alone.
    if (!_hasDiffContent() || lines.isEmpty())
        return;
    CodeDiffViewOptions options;
    // The row for more lines appears only while collapsed with at least one line hidden;
    // hiddenCount is passed in either state.
    options.showMore = !_expanded && _hiddenLineCount() >= 1;
    options.hiddenCount = _hiddenLineCount();
    options.onTap = [this] { _onShowMoreTapped(); };
    options.fontSize = kDiffFontSize;
    options.lineHeight = kDiffLineHeight;
    options.fitToLines = true;
    m_diffView = new CodeDiffViewWidget(_activity().pathHint, lines, m_palette, std::move(options), this);
    m_body = m_diffView;
    m_layout->addWidget(m_body);
}

void AiFileDiffBlockWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // A one-pixel pen is centred on its path. Inset by half a pixel, the edge runs from 0.5 to
    // 99.5 on a card 100 wide and covers whole pixels instead of blurring over two.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(box, rgba(OrvaneColors::raisedSurface));
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.drawPath(box);
}

// ---- Expansion -------------------------------------------------------------------------------

void AiFileDiffBlockWidget::_ensureExpandedLines()
{
    if (!_expanded)
        return;
    const std::optional<TextDiffResult> next = AiCursorFileDiffHelper::expandedDiffFromActivity(_activity());
    // When the card yields no expanded diff, the one already held stays.
    if (!next)
        return;
    // Keeps the diff held if it has at least as many lines and no more left over. With 120 lines
    // and 0 left against a new 40 lines and 80 left, the held one stays, so a fuller diff is not
    // replaced by a shorter one.
    if (_expandedDiff && _expandedDiff->lines.size() >= next->lines.size()
        && next->remainingLineCount >= _expandedDiff->remainingLineCount)
        return;
    _expandedDiff = next;
}

void AiFileDiffBlockWidget::_toggleExpanded()
{
    _expanded = !_expanded;
    // The lines are worked out before _rebuild, so the first expanded body already has them.
    if (_expanded)
        _ensureExpandedLines();
    _rebuild();
    if (const auto key = _storeKey())
        AiWorkLogExpansionStore::instance().setExpanded(*key, _expanded);
    // Sent after _rebuild, when the card already has its new body.
    AiChatUserLayoutChangeNotification::dispatch(this);
    if (!_expanded)
        return;
    const AiFileDiffActivity &card = _activity();
    // Applies when the new text is known but there is nothing to compare it with: no old text, no
    // diff string, and the file is not new.
    if (fileDiffCardHasText(card.newContent) && !card.isNewFile && !fileDiffCardHasText(card.oldContent)
        && !fileDiffCardHasText(card.diffString))
        spawn(_repairExpandedDiffBaseline(), QStringLiteral("AiFileDiffBlockWidget._repairExpandedDiffBaseline"));
    // The three conditions are tested independently, so a single click can start more than one of
    // the jobs.
    if (_shouldEnrichMissingPreview())
        spawn(_enrichAsync(card), QStringLiteral("AiFileDiffBlockWidget._enrichAsync"));
    // Reads the rest from the workspace only while the expanded diff is incomplete and a project
    // root is set.
    if (!AiCursorFileDiffHelper::isCompleteExpandedDiff(_expandedDiff) && _projectRoot())
        spawn(_loadExpandedDiffFromWorkspace(), QStringLiteral("AiFileDiffBlockWidget._loadExpandedDiffFromWorkspace"));
}

void AiFileDiffBlockWidget::_onShowMoreTapped()
{
    // When there is nothing to unfold, the tap opens the file instead.
    if (_canExpand())
        _toggleExpanded();
    else
        spawn(_openFile(), QStringLiteral("AiFileDiffBlockWidget._openFile"));
}

bool AiFileDiffBlockWidget::_enclosingScrollIsMoving() const
{
    // Walks outwards to the first scroll area that has an OrvaneScrollable as a direct child;
    // plain scroll areas are passed over, and areas further out are not asked.
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(widget);
        if (!area)
            continue;
        // Direct children only, so a scrollable belonging to some area nested inside this one is
        // not mistaken for its own.
        auto *scrollable = area->findChild<OrvaneScrollable *>(QString(), Qt::FindDirectChildrenOnly);
        if (!scrollable)
            continue;
        const OrvaneScrollPosition *position = scrollable->position();
        // Either sign of movement is enough; a scrollable without a position counts as still.
        return position
               && (position->isScrolling()
                   || position->userScrollDirection() != OrvaneScrollPosition::ScrollDirection::Idle);
    }
    return false;
}

void AiFileDiffBlockWidget::setInput(const AiFileDiffActivity &activity, bool isLive,
                                     const std::optional<QString> &titleOverride, const QString &messageId,
                                     const QString &blockKey)
{
    // The old key, card and live flag are taken before the members are overwritten, because the
    // comparisons below need both sides.
    const std::optional<QString> previousKey = _storeKey();
    const AiFileDiffActivity previous = m_activity;
    const bool wasLive = m_isLive;
    m_activity = activity;
    m_isLive = isLive;
    m_titleOverride = titleOverride;
    m_messageId = messageId;
    m_blockKey = blockKey;

    const std::optional<QString> key = _storeKey();
    // Only a change to another valid key loads a stored state. With the same key, or none, the
    // present expansion stays, so updates to a growing reply do not fold a card the user opened.
    if (key != previousKey && key)
        _expanded = AiWorkLogExpansionStore::instance().expandedOrNull(*key).value_or(false);
    // Flags such as isNewFile are not counted as content: a change in them alone takes the second
    // branch, which keeps the expanded lines and the enrichment found so far.
    const bool contentChanged = previous.pathHint != activity.pathHint || previous.additions != activity.additions
                                || previous.deletions != activity.deletions
                                || previous.newContent != activity.newContent
                                || previous.oldContent != activity.oldContent
                                || previous.diffString != activity.diffString
                                || previous.previewLines.size() != activity.previewLines.size();
    if (contentChanged) {
        // Everything derived from the old content goes. A kept diff could even win over the new
        // one, since _ensureExpandedLines prefers the fuller of the two.
        _expandedDiff.reset();
        _enrichRetries = 0;
        _setEnrichedActivity(std::nullopt);
    } else {
        // Same content, but the host's card may carry other flags.
        _setEnrichedActivity(_enrichedActivity);
    }
    if (_expanded)
        _ensureExpandedLines();
    _rebuild();
    // The end of the live phase is a reason to try again even with unchanged content, as long as
    // the preview is still lacking.
    if ((contentChanged || (wasLive && !isLive)) && _shouldEnrichMissingPreview())
        spawn(_enrichAsync(m_activity), QStringLiteral("AiFileDiffBlockWidget._enrichAsync"));
    if (_expanded && contentChanged && !AiCursorFileDiffHelper::isCompleteExpandedDiff(_expandedDiff)
        && _projectRoot())
        spawn(_loadExpandedDiffFromWorkspace(), QStringLiteral("AiFileDiffBlockWidget._loadExpandedDiffFromWorkspace"));
}

// ---- Collaborators -----------------------------------------------------------------------------

AiIdePort &AiFileDiffBlockWidget::_ide() const { return appContainer().port<AiIdePort>(); }

ControllerAiAssistant &AiFileDiffBlockWidget::_assistant() const
{
    // Read only when a repair or an open needs it, so that a card that shows
    // what it was given never creates the program's controller.
    return m_givenAssistant ? *m_givenAssistant : appContainer().read<ControllerAiAssistant>();
}

std::optional<QString> AiFileDiffBlockWidget::_projectRoot() const
{
    const std::optional<QString> root = _ide().projectRoot();
    // A blank root counts as no project, so callers need only test for a value.
    if (!root || root->trimmed().isEmpty())
        return std::nullopt;
    return root->trimmed();
}

std::optional<QString> AiFileDiffBlockWidget::_confinedEditorPath(const std::optional<QString> &root,
                                                                  const QString &path) const
{
    // The path is normalised before any test, so that backslash forms meet the same checks. A null
    // character is refused as well, because file calls that take C strings would stop reading the
    // name there.
    QString given = path.trimmed();
    given.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The editor opens "@external:" paths outside the project: never for a
    // path the agent named.
    if (given.isEmpty() || given.contains(QChar(0)) || given.startsWith(QLatin1String("@external:")))
        return std::nullopt;
    if (!root) {
        if (!PathConfinement::isPlainRelative(given))
            return std::nullopt;
        // With no root the name is judged by its text alone: "a/../../b" cleans to "../b" and is
        // refused.
        const QString cleaned = QDir::cleanPath(given);
        if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
            return std::nullopt;
        return _ide().resolveEditorRelativePath(given);
    }
    // An absolute path counts only when it lies inside a local root.
    if (QDir::isAbsolutePath(given) || (given.size() >= 2 && given.at(1) == QLatin1Char(':'))) {
        // The colon test brings a drive path such as "C:/x" here on every platform, though QDir
        // calls it absolute only on Windows. Cleaning folds the dots before the comparison, so
        // "/work/p/../q" is compared as "/work/q" and falls outside "/work/p".
        if (CloudWorkspaceHelper::isVirtualRoot(*root) || !PathConfinement::isInside(*root, QDir::cleanPath(given)))
            return std::nullopt;
    }
    // The resolver may return something other than it was given, so its result is checked anew,
    // and that checked result is what gets returned.
    const QString editorPath = _ide().resolveEditorRelativePath(given);
    if (editorPath.isEmpty() || editorPath.startsWith(QLatin1String("@external:"))
        || !AiFileDiffProjectFiles::isConfined(*root, editorPath))
        return std::nullopt;
    return editorPath;
}

void AiFileDiffBlockWidget::_putBaseline(DiffBaselineMap &map, const QString &key, const QString &value)
{
    // The map is a list of pairs searched from the front. Replacing the text in place keeps each
    // key single and the order as it was; a new key goes to the end.
    for (auto &[existing, text] : map) {
        if (existing == key) {
            text = value;
            return;
        }
    }
    map.append({key, value});
}

QCoro::Task<std::optional<QString>> AiFileDiffBlockWidget::_recoverPathOnWorker(QString projectRoot,
                                                                               QString pathHint)
{
    const QVariantMap message{{QStringLiteral("projectRoot"), projectRoot}, {QStringLiteral("pathHint"), pathHint}};
    // The job holds its own copy of the message, so it does not lean on the coroutine's frame, and
    // no member of the card is touched after the wait.
    auto walk = FileJobs::run([message] { return recoverRelativePathFromDiskEntry(message); });
    std::optional<QString> found = co_await std::move(walk);
    co_return found;
}

} // namespace orvane
