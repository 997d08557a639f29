/*
 * Lets the user type a query, walk through the grouped hits, preview one and open it in the
 * editor. An edit stores the query in the controller and restarts a delay, after which runSearch
 * asks the controller to search; its notifications lead back to refreshFromController, which
 * rebuilds the cards if the results differ. The selection is a single index into the flat result
 * list, shared by arrow keys, hovering, cards and preview, and refreshSelection brings all of
 * these into line. Opening a hit ends with the controller hiding the panel, so no member may be
 * used after that.
 */
#include "app/ide/find/find_in_files_panel_widget.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/find/controller_find_in_files.h"
#include "app/ide/find/find_file_group.h"
#include "app/ide/find/find_file_group_card.h"
#include "app/ide/find/find_match_preview.h"
#include "app/ide/find/find_match_row.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_floating_list_scroll.h"
#include "app/ide/workbench/ide_workbench_surface_helper.h"
#include "app/ui/ide_keymap.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/ide_rounded_divider.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_rounded_box_painter.h"
#include "app/ui/orvane_search_text_field.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/theme_values.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {
namespace {

QWidget *findPanelDivider(QWidget *parent)
{
    return new IdeRoundedDivider(rgba(OrvaneColors::hairline), 1.0, 0.0, parent);
}

QLabel *findPanelMutedLabel(const QString &text, double size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(orvaneFont(size));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
    label->setPalette(pal);
    return label;
}

} // namespace

QString FindInFilesPanelWidget::countStatus(int resultCount, int resultsSize)
{
    // The number comes from the count and the ending from the size of the list: (1, 1) reads "1
    // match in project", (3, 3) "3 matches in project".
    return QString::number(resultCount) + QStringLiteral(" match") +
           (resultsSize == 1 ? QString() : QStringLiteral("es")) + QStringLiteral(" in project");
}

FindInFilesPanelWidget::FindInFilesPanelWidget(QWidget *parent)
    : QWidget(parent), m_controller(appContainer().read<ControllerFindInFiles>())
{
    setObjectName(QStringLiteral("findInFilesPanel"));
    setFixedWidth(panelWidth);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 10);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Find in Files"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(orvaneFont(15, 700));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, rgba(OrvaneColors::text));
    title->setPalette(titlePalette);
    titles->addWidget(title);
    m_status = findPanelMutedLabel(QString(), 12, this);
    m_status->setObjectName(QStringLiteral("findInFilesStatus"));
    titles->addWidget(m_status);
    header->addLayout(titles, 1);
    m_close = new QToolButton(this);
    m_close->setToolTip(QStringLiteral("Close (Esc)"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setIcon(QIcon(OrvaneIcons::pixmap(QStringLiteral("close"), 18, rgba(OrvaneColors::mutedText), 2.0)));
    connect(m_close, &QToolButton::clicked, this, [this] { m_controller.hide(); });
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);

    m_text = new OrvaneTextController(QString(), this);
    m_field = new OrvaneSearchTextField(m_text, QStringLiteral("Search in project"), this);
    m_field->setOnRaisedSurface(true);
    column->addWidget(m_field);
    column->addWidget(findPanelDivider(this));

    const IdeFloatingListScroll::Parts list = IdeFloatingListScroll::create(this, 0, 5);
    m_scroll = list.scroll;
    m_list = list.list;
    m_listLayout = list.layout;
    // The list and the empty notice have the same stretch and share one place; rebuildResults
    // shows one and hides the other.
    column->addWidget(m_scroll, 1);
    m_empty = findPanelMutedLabel(QString(), 13, this);
    m_empty->setObjectName(QStringLiteral("findInFilesEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty, 1);

    m_previewDivider = findPanelDivider(this);
    column->addWidget(m_previewDivider);
    // The slot stays in the column for the panel's lifetime, while the preview in it comes and
    // goes with the selection.
    m_previewSlot = new QVBoxLayout;
    m_previewSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_previewSlot);

    auto *footer = new QHBoxLayout;
    m_footerShortcut = findPanelMutedLabel(
        QStringLiteral("In-file search: ") + IdeKeymap::shortcutLabelFor(IdeKeyBindingId::findInFile), 11.5, this);
    footer->addWidget(m_footerShortcut);
    footer->addStretch(1);
    footer->addWidget(findPanelMutedLabel(QStringLiteral("Click to open in editor"), 11.5, this));
    column->addLayout(footer);

    // Up, Down and Enter belong to the list while the field has the focus.
    if (QWidget *editor = m_field->editorWidget())
        editor->installEventFilter(this);
    connect(m_text, &OrvaneTextController::changed, this, &FindInFilesPanelWidget::onFieldChanged);
    watch<ControllerFindInFiles>(this, [this] { refreshFromController(); });
    // Hits and preview take the colours of the editor theme in use.
    orvane::select<ControllerIdeSettings>(
        this, [](ControllerIdeSettings &settings) { return settings.codeEditorThemeId(); },
        std::function<void(const CodeEditorThemeId &, const CodeEditorThemeId &)>(
            [this](const CodeEditorThemeId &, const CodeEditorThemeId &) {
                // The preview gets its palette when it is built, and refreshSelection would reuse
                // one that exists. It is dropped first so that a new one takes the new colours.
                dropPreview();
                rebuildResults();
                refreshSelection();
            }));
    // The first call always builds the list, even for empty results, because m_resultsShown is
    // still false. Without it the empty notice would have no text.
    refreshFromController();
    refreshSelection();
    afterFrame(this, [this] { start(); });
}

// A search still waiting for its delay is called off with the panel.
FindInFilesPanelWidget::~FindInFilesPanelWidget() { m_debounce.cancel(); }

void FindInFilesPanelWidget::start()
{
    // Reopening shows the last query chosen as a whole, so typing replaces it.
    m_text->setText(m_controller.query());
    if (QWidget *editor = m_field->editorWidget())
        editor->setFocus(Qt::OtherFocusReason);
    m_text->setSelection(TextSelection{0, int(m_text->text().size())});
    // The restored query is searched at once, without the typing delay.
    spawn(runSearch(), QStringLiteral("FindInFilesPanel.search"));
}

void FindInFilesPanelWidget::onFieldChanged()
{
    // Stored on every edit, ahead of the search, so the query survives a panel closed during the
    // delay.
    m_controller.setQuery(m_text->text());
    m_debounce.cancel();
    // Each edit replaces the pending timer: three edits, each within debounceMs of the one before,
    // start one search, debounceMs after the last.
    m_debounce = Clock::instance().singleShot(debounceMs, this, [this] {
        spawn(runSearch(), QStringLiteral("FindInFilesPanel.search"));
    });
}

QCoro::Task<void> FindInFilesPanelWidget::runSearch()
{
    // The panel can be deleted while the search is awaited. This guard lives in the coroutine's
    // frame, so it can still be read afterwards when the members cannot.
    QPointer<FindInFilesPanelWidget> self(this);
    const QString root = appContainer().read<ControllerIdeSession>().projectRoot().value_or(QString());
    QCoro::Task<void> searching = m_controller.search(root, m_text->text());
    co_await std::move(searching);
    if (!self)
        co_return;
    // The old index referred to the earlier results and would point at an unrelated hit in the new
    // ones.
    self->selectHit(std::nullopt);
}

// Shared by the field's event filter and the panel's own key handler. True means the key is used
// up; false lets it go its normal way, so the field still gets ordinary typing.
bool FindInFilesPanelWidget::handleKey(QKeyEvent *event)
{
    // Repeats of a held key are not handled here, so holding Down moves one hit and holding Enter
    // opens once.
    if (event->isAutoRepeat())
        return false;
    // Comes before the check for results, so that Escape also closes an empty panel.
    if (event->key() == Qt::Key_Escape) {
        m_controller.hide();
        return true;
    }
    const int count = int(m_controller.results().size());
    if (count == 0)
        return false;
    switch (event->key()) {
    case Qt::Key_Down:
        // The ends do not wrap. With 5 hits, Down goes from none to 0 and stays at 4; Up goes from
        // none to 4 and stays at 0.
        selectHit(_selectedIndex ? std::min(*_selectedIndex + 1, count - 1) : 0);
        return true;
    case Qt::Key_Up:
        selectHit(_selectedIndex ? std::max(*_selectedIndex - 1, 0) : count - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a selection Enter opens the first hit. The clamp covers an index left from a
        // longer list: 7 among 3 hits opens 2. It needs count to be at least 1, which the check
        // above ensures.
        openAt(std::clamp(_selectedIndex.value_or(0), 0, count - 1));
        return true;
    default:
        return false;
    }
}

bool FindInFilesPanelWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Runs before the field sees the key; returning true keeps Up, Down and Enter from reaching
    // it.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FindInFilesPanelWidget::keyPressEvent(QKeyEvent *event)
{
    // Takes the keys that arrive while the panel itself has the focus, or that a child has passed
    // up.
    if (handleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Clicks on the panel stay here, so the backdrop does not close it.
void FindInFilesPanelWidget::mousePressEvent(QMouseEvent *event) { event->accept(); }

void FindInFilesPanelWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOrvaneRoundedBox(painter, QRectF(rect()), 12, rgba(OrvaneColors::raisedSurface), rgba(OrvaneColors::hairline),
                          1.0);
}

void FindInFilesPanelWidget::selectHit(std::optional<int> index)
{
    // Moving the mouse within one row may report the same hit again; that must not refresh all
    // cards and the preview.
    if (index == _selectedIndex)
        return;
    _selectedIndex = index;
    refreshSelection();
}

void FindInFilesPanelWidget::openAt(int index)
{
    const QList<FindInFilesMatchModel> &results = m_controller.results();
    // The index can come from a card built for earlier results, so it is checked against the list
    // as it is now.
    if (index < 0 || index >= results.size())
        return;
    openFileInWorkspace(results[index]);
}

// The match is taken by value: the calls below may change the controller's results, and a
// reference into them would then dangle.
void FindInFilesPanelWidget::openFileInWorkspace(FindInFilesMatchModel match)
{
    // One panel opens one file. The flag is not reset here, so a second click or Enter before the
    // panel is gone does nothing.
    if (m_opening)
        return;
    m_opening = true;
    IdeWorkbenchSurfaceHelper::revealDev(appContainer().read<ControllerIdeSettings>());
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    // Explorer and editor both get the resolved path, so they show the same file.
    const QString resolved = session.resolveEditorRelativePath(match.path);
    session.revealPathInExplorer(resolved);
    session.openFileAtLine(resolved, match.line, match.column);
    // Hiding takes the panel away; nothing of it is touched after this.
    m_controller.hide();
}

void FindInFilesPanelWidget::refreshFromController()
{
    if (m_controller.isSearching())
        m_status->setText(QStringLiteral("Searching…"));
    else if (m_controller.errorText())
        m_status->setText(*m_controller.errorText());
    else
        m_status->setText(countStatus(m_controller.resultCount(), int(m_controller.results().size())));
    QPalette pal = m_status->palette();
    // A running search takes precedence over an error text, in the wording above as in the colour
    // here, so an earlier failure does not show in red while a new search runs.
    pal.setColor(QPalette::WindowText, !m_controller.isSearching() && m_controller.errorText()
                                           ? rgba(OrvaneColors::red)
                                           : rgba(OrvaneColors::mutedText));
    m_status->setPalette(pal);
    // The controller also notifies for changes that leave the hits alone, such as a new query
    // text. Comparing the lists keeps the cards, and with them the scroll position, in such cases.
    if (!m_resultsShown || m_controller.results() != m_shownResults) {
        rebuildResults();
        refreshSelection();
    }
}

void FindInFilesPanelWidget::rebuildResults()
{
    m_shownResults = m_controller.results();
    m_resultsShown = true;
    // Deleted later, because a rebuild may be reached from a signal that one of these cards is
    // still sending.
    for (FindFileGroupCard *card : std::as_const(m_cards))
        card->deleteLater();
    m_cards.clear();
    // Deleting a layout item does not delete its widget; the cards are already on their way out,
    // and this also removes the stretch added last time.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    const bool empty = m_shownResults.isEmpty();
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);
    // Goes by the field, not the results: a blank field invites typing, while any other text
    // reports that nothing was found.
    m_empty->setText(m_text->text().trimmed().isEmpty() ? QStringLiteral("Type to search the project")
                                                        : QStringLiteral("No matches"));
    if (empty)
        return;
    const QColor selection = CodeEditorThemePalette::color(
        appContainer().read<ControllerIdeSettings>().codeEditorPalette().selection);
    for (const FindFileGroup &group : FindFileGroup::groupResults(m_shownResults)) {
        auto *card = new FindFileGroupCard(group, _selectedIndex, selection, m_list);
        connect(card, &FindFileGroupCard::hoverSelected, this, [this](int index) { selectHit(index); });
        connect(card, &FindFileGroupCard::openRequested, this, [this](int index) { openAt(index); });
        m_cards.append(card);
        m_listLayout->addWidget(card);
    }
    // Takes up the spare height, so a few cards stay at the top at their natural size.
    m_listLayout->addStretch(1);
}

// Later: the preview may be the widget whose click is being handled.
void FindInFilesPanelWidget::dropPreview()
{
    if (!m_preview)
        return;
    // Hidden at once, since the deletion waits for the event loop.
    m_preview->hide();
    m_preview->deleteLater();
    m_preview = nullptr;
}

void FindInFilesPanelWidget::refreshSelection()
{
    for (FindFileGroupCard *card : std::as_const(m_cards))
        card->setSelectedIndex(_selectedIndex);
    // Reads the list the cards were built from, not the controller's, so the index means the same
    // hit in the cards and in the preview.
    const QList<FindInFilesMatchModel> &results = m_shownResults;
    // An index beyond a shortened list counts as no selection, which hides the divider and drops
    // the preview.
    const bool shown = _selectedIndex && *_selectedIndex >= 0 && *_selectedIndex < results.size();
    m_previewDivider->setVisible(shown);
    if (!shown) {
        dropPreview();
        return;
    }
    const FindInFilesMatchModel &match = results[*_selectedIndex];
    // An existing preview is given the new match, so moving through the hits does not create a
    // widget for each.
    if (m_preview) {
        m_preview->setMatch(match);
        return;
    }
    m_preview = new FindMatchPreview(match, appContainer().read<ControllerIdeSettings>().codeEditorPalette(), this);
    // Looks up the selection when clicked: the preview is reused, so the match it was built with
    // may no longer be the one shown.
    connect(m_preview, &FindMatchPreview::openRequested, this, [this] {
        if (_selectedIndex)
            openAt(*_selectedIndex);
    });
    m_previewSlot->addWidget(m_preview);
}

} // namespace orvane
