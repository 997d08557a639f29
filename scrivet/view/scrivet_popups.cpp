/*
 * Feeds and places the editor's two popups, the suggestion list and the context menu. Notifiers on
 * the controller and the editor drive both: a change of list, highlighted row or anchor ends in a
 * layout method that hides the popup or fills, places and shows it. Custom snippets are merged
 * ahead of the other suggestions by rewriting the same notifier that announced the change, so
 * _suppressSnippetRefresh breaks the loop. Accepting a row either inserts a snippet with its
 * cursors here or hands the index to the controller.
 */
#include "scrivet/view/scrivet.h"

#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/scrivet_spawn.h"
#include "scrivet/view/scrivet_context_menu.h"
#include "scrivet/view/scrivet_shortcut_labels.h"
#include "scrivet/view/scrivet_snippet_suggestion.h"
#include "scrivet/view/scrivet_suggestion_popup.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace orvane {

namespace {

constexpr double kPopupListMaxExtent = 400;
constexpr double kPopupCaretGap = 10;
constexpr int kPopupThumbAlpha = 80;

bool popupIsSnippet(const QVariant &item) { return ScrivetSnippetSuggestion::fromVariant(item).has_value(); }

} // namespace

// Windows from 700 up give 30 percent, narrower ones 63, capped at 400: 1000 gives 300, 600 gives
// 378 and 1400 gives 400.
double Scrivet::suggestionListWidth(double windowWidth)
{
    return std::min(kPopupListMaxExtent, windowWidth >= 700 ? 0.3 * windowWidth : 0.63 * windowWidth);
}

void Scrivet::_createPopups()
{
    m_suggestionPopup = new ScrivetSuggestionPopup(&_suggestionScrollController, this);
    m_suggestionPopup->setOnRowClicked([this](int row) {
        if (!m_mounted)
            return;
        // Acceptance reads the index: the clicked row is the one inserted
        // whichever of the two marks the list highlights by.
        if (_suggestionActive)
            _controller->setCurrentlySelectedSuggestion(row);
        _selectedSuggestionIndex = row;
        _acceptSuggestion();
    });
    m_contextMenu = new ScrivetContextMenu(this);
    ScrivetController &c = *_controller;
    // The stored removal closure holds a reference to the notifier, so it has to run while that
    // notifier still exists.
    const auto subscribe = [this](auto &notifier, std::function<void()> fn) {
        const int id = notifier.addListener(std::move(fn));
        m_popupUnsubscribers.push_back([&notifier, id] { notifier.removeListener(id); });
    };
    subscribe(c.suggestionsNotifier, [this] {
        if (!_suppressSnippetRefresh)
            _refreshSnippetSuggestions(false);
        _layoutSuggestionPopup();
    });
    subscribe(c.selectedSuggestionNotifier, [this] { _layoutSuggestionPopup(); });
    subscribe(_suggestionOffsetNotifier, [this] { _layoutSuggestionPopup(); });
    subscribe(_contextMenuOffsetNotifier, [this] { _layoutContextMenu(); });
}

void Scrivet::_onControllerForSnippets()
{
    if (!m_mounted || _suppressSnippetRefresh)
        return;
    const qint64 length = _controller->length();
    // Growth by exactly one counts as typing: 10 to 11 does, a deletion or a paste of five
    // characters does not. Typing may open a closed list, other edits only update an open one.
    const bool typed = length == _lastDocumentLength + 1;
    _lastDocumentLength = length;
    _refreshSnippetSuggestions(typed);
}

void Scrivet::_writeSuggestions(std::optional<QVariantList> list)
{
    // The notifier's own listener would otherwise call _refreshSnippetSuggestions and come back
    // here. The flag has to drop again after setValue, or later changes would no longer be merged.
    _suppressSnippetRefresh = true;
    _controller->suggestionsNotifier.setValue(std::move(list));
    _suppressSnippetRefresh = false;
    _layoutSuggestionPopup();
}

// ---------------------------------------------------------------- the list's content

void Scrivet::_refreshSnippetSuggestions(bool typed, bool includeAll)
{
    const QList<CustomCodeSnippet> &snippets = m_configuration.customCodeSnippets;
    if (snippets.isEmpty())
        return;
    ScrivetController &c = *_controller;
    const QString prefix = c.getCurrentWordPrefixAt(c.selection().extentOffset);
    const QList<CustomCodeSnippet> matching = matchingCustomCodeSnippets(snippets, includeAll, prefix);
    const std::optional<QVariantList> current = c.suggestionsNotifier.value();
    QVariantList others;
    bool holdsSnippets = false;
    if (current) {
        for (const QVariant &item : *current) {
            if (popupIsSnippet(item))
                holdsSnippets = true;
            else
                others << item;
        }
    }
    // With no match left, old snippet rows are taken out, and a list that held nothing else
    // becomes nullopt, which closes the popup.
    if (matching.isEmpty()) {
        if (holdsSnippets)
            _writeSuggestions(others.isEmpty() ? std::nullopt : std::optional<QVariantList>(others));
        return;
    }
    if (!current && !typed)
        return;
    if (_alreadyMergedSnippets(current, matching, others.size()))
        return;
    QVariantList list;
    for (const CustomCodeSnippet &snippet : matching)
        list << QVariant::fromValue(ScrivetSnippetSuggestion::fromSnippet(snippet));
    list << others;
    _writeSuggestions(list);
}

// True when the list already starts with the matching snippets, in order and compared by label,
// and has as many rows as the merge would give. The refresh then skips a write that would only
// notify and lay out again.
bool Scrivet::_alreadyMergedSnippets(const std::optional<QVariantList> &current,
                                     const QList<CustomCodeSnippet> &matching, qsizetype otherCount)
{
    if (!current || current->size() != otherCount + matching.size())
        return false;
    for (qsizetype i = 0; i < matching.size(); ++i) {
        const std::optional<ScrivetSnippetSuggestion> shown = ScrivetSnippetSuggestion::fromVariant(current->at(i));
        if (!shown || shown->label != matching.at(i).label)
            return false;
    }
    return true;
}

// A list made only of snippets becomes nullopt; one without snippets is not written at all, so its
// listeners hear nothing.
void Scrivet::_clearSnippetSuggestions()
{
    const std::optional<QVariantList> &current = _controller->suggestionsNotifier.value();
    if (!current || std::none_of(current->cbegin(), current->cend(), popupIsSnippet))
        return;
    QVariantList rest;
    for (const QVariant &item : *current)
        if (!popupIsSnippet(item))
            rest << item;
    _writeSuggestions(rest.isEmpty() ? std::nullopt : std::optional<QVariantList>(rest));
}

void Scrivet::_triggerCompletions()
{
    _controller->requestCompletionsAtCursor();
    // An explicit request counts as typed, so that snippets can open a closed list.
    _refreshSnippetSuggestions(true, true);
}

// ---------------------------------------------------------------- acceptance

void Scrivet::_closeSuggestions() { _controller->suggestionsNotifier.reset(); }

void Scrivet::_acceptSuggestion()
{
    ScrivetController &c = *_controller;
    if (!c.suggestionsNotifier.has_value() || c.suggestionsNotifier->isEmpty())
        return;
    // A list that shrank below the highlighted row still accepts a row of
    // its own: the branch is chosen by the row that will be inserted.
    const QVariantList list = *c.suggestionsNotifier;
    // Index 5 with three rows left becomes 2. The early return on an empty list keeps the upper
    // bound from falling below 0.
    _selectedSuggestionIndex = std::clamp(_selectedSuggestionIndex, 0, int(list.size()) - 1);
    if (const std::optional<ScrivetSnippetSuggestion> snippet =
            ScrivetSnippetSuggestion::fromVariant(list.at(_selectedSuggestionIndex))) {
        _insertSnippetWithCursors(*snippet);
        // Closing comes after the insertion, so it also overrides any list that the edit itself
        // brought up.
        _writeSuggestions(std::nullopt);
        _selectedSuggestionIndex = 0;
        return;
    }
    scrivetSpawn(c.acceptSuggestion(_selectedSuggestionIndex), QStringLiteral("editor accept suggestion"));
    _selectedSuggestionIndex = 0;
}

// Everything that depends on the old text, namely the prefix, the start and the indent, is read
// before the insertion. Placeholder offsets then go through two mappings: from body to indented
// text, and from UTF-16 units to document scalars.
void Scrivet::_insertSnippetWithCursors(const ScrivetSnippetSuggestion &snippet)
{
    static const QRegularExpression leadingSpace(QStringLiteral("^(\\s*)"));
    ScrivetController &c = *_controller;
    const qint64 length = c.length();
    const qint64 caret = std::clamp<qint64>(c.selection().extentOffset, 0, length);
    const QString prefix = c.getCurrentWordPrefixAt(caret);
    // The inserted text is taken to begin where the typed prefix did: caret 12 with the prefix
    // "fo" gives 10.
    const qint64 start =
        std::clamp<qint64>(caret - ScrivetController::utf16ToScalarOffset(prefix, prefix.size()), 0, length);
    const QString lineText = c.getLineText(c.getLineAtOffset(caret));
    const QString indent = leadingSpace.match(lineText).captured(1);

    QString text = snippet.body;
    std::vector<qint64> offsets;
    if (!indent.isEmpty() && snippet.body.contains(QLatin1Char('\n'))) {
        // shift[k]: indent characters written before body character k.
        std::vector<qint64> shift(size_t(snippet.body.size()) + 1, 0);
        text.clear();
        qint64 written = 0;
        for (qsizetype k = 0; k < snippet.body.size(); ++k) {
            // Recorded before any indent is added: for the body "a\nb" and four spaces, shift
            // becomes 0, 0, 4, 4, so a placeholder at 2, on b, moves to 6 and one on the newline
            // stays at 1.
            shift[size_t(k)] = written;
            text += snippet.body.at(k);
            if (snippet.body.at(k) == QLatin1Char('\n')) {
                text += indent;
                written += indent.size();
            }
        }
        // The extra entry serves a placeholder at the very end of the body, whose offset equals
        // the body's size.
        shift.back() = written;
        for (const qint64 p : snippet.placeholderOffsets) {
            const qint64 clamped = std::clamp<qint64>(p, 0, snippet.body.size());
            offsets.push_back(clamped + shift[size_t(clamped)]);
        }
    } else {
        offsets.assign(snippet.placeholderOffsets.cbegin(), snippet.placeholderOffsets.cend());
    }
    c.insertAtCurrentCursor(text, true);
    if (offsets.empty())
        return;
    // The smallest offset becomes the main selection and the others become extra cursors.
    std::sort(offsets.begin(), offsets.end());
    // Placeholders index the inserted text; the document counts scalars.
    const auto documentOffset = [&](qint64 o) {
        // A character outside the Basic Multilingual Plane is two UTF-16 units but one scalar. The
        // length below is read after the insertion, so the clamp allows for the new text.
        const qint64 scalars = ScrivetController::utf16ToScalarOffset(text, std::clamp<qint64>(o, 0, text.size()));
        return std::clamp<qint64>(start + scalars, 0, c.length());
    };
    c.setSelectionSilently(EditorSelection::collapsed(documentOffset(offsets.front())));
    // Earlier extra cursors have to go before the new ones are added, or the two sets would mix.
    c.clearMultiCursors();
    for (size_t i = 1; i < offsets.size(); ++i) {
        const qint64 position = documentOffset(offsets[i]);
        const qint64 line = c.getLineAtOffset(position);
        c.addMultiCursor(line, position - c.getLineStartOffset(line));
    }
}

// ---------------------------------------------------------------- the list popup

void Scrivet::_scrollToSelectedSuggestion()
{
    ScrivetScrollController &scroll = _suggestionScrollController;
    if (!scroll.hasClients())
        return;
    // Scrolls by the least amount that shows the whole row. With rows of 20, a viewport of 100 and
    // offset 0, row 6 spans 120 to 140 and the target is 40; a row in full view keeps the offset.
    const double rowTop = double(_selectedSuggestionIndex) * kSuggestionRowHeight;
    const double offset = scroll.ruruvPixels();
    const double visible = scroll.ruruvViewportDimension();
    double target = offset;
    if (rowTop < offset)
        target = rowTop;
    else if (rowTop + kSuggestionRowHeight > offset + visible)
        target = rowTop + kSuggestionRowHeight - visible;
    scroll.jumpTo(std::clamp(target, 0.0, scroll.ruruvMaxScrollExtent()));
    // Needed even when the offset did not move, since the highlighted row may have changed.
    _layoutSuggestionPopup();
}

void Scrivet::_layoutSuggestionPopup()
{
    if (!m_suggestionPopup || !m_mounted)
        return;
    ScrivetController &c = *_controller;
    const std::optional<QPointF> &anchor = _suggestionOffsetNotifier.value();
    const std::optional<QVariantList> &list = c.suggestionsNotifier.value();
    if (!list || list->isEmpty() || !anchor || anchor->x() < 0 || anchor->y() < 0) {
        // An empty list also clears both marks, while a missing anchor alone keeps them. The
        // has_value test stops a loop, as the listener of selectedSuggestionNotifier is this
        // method.
        if (!list || list->isEmpty()) {
            _selectedSuggestionIndex = 0;
            if (c.selectedSuggestionNotifier.has_value())
                c.setCurrentlySelectedSuggestion(std::nullopt);
        }
        m_suggestionPopup->hide();
        return;
    }
    const double windowWidth = window() ? double(window()->width()) : double(width());
    const double listWidth = std::clamp(suggestionListWidth(windowWidth), ScrivetSuggestionPopup::kMinWidth,
                                        kPopupListMaxExtent);
    const double listHeight = std::min(double(list->size()) * kSuggestionRowHeight, kPopupListMaxExtent);
    double left = anchor->x();
    if (left + listWidth > windowWidth)
        left = windowWidth - listWidth;
    // Done after the right edge is fitted, so a list wider than the window starts at 0.
    left = std::max(0.0, left);
    const double fontSize = m_configuration.textStyle.fontSize.value_or(14);
    const double areaHeight = height();
    const double y = anchor->y();
    double top = y + fontSize + kPopupCaretGap;
    // The list flips above the caret only if it fits there and not below. In an area 500 high with
    // y 450, font size 14 and a list of 100, 26 remain below, so top becomes 340. If neither side
    // has room it stays below.
    if (listHeight > (areaHeight - y) - fontSize - kPopupCaretGap && listHeight < y - kPopupCaretGap)
        top = y - kPopupCaretGap - listHeight;

    QStringList labels;
    for (const QVariant &item : *list) {
        if (const std::optional<ScrivetSnippetSuggestion> snippet = ScrivetSnippetSuggestion::fromVariant(item))
            labels << snippet->label;
        else
            labels << ScrivetController::_extractSuggestionText(item);
    }
    std::optional<int> highlighted;
    // The editor's own index wins while it is in range; the controller's selection is the
    // fallback.
    if (_selectedSuggestionIndex >= 0 && _selectedSuggestionIndex < list->size())
        highlighted = _selectedSuggestionIndex;
    else if (const std::optional<qint64> &current = c.selectedSuggestionNotifier.value();
             current && *current >= 0 && *current < list->size())
        highlighted = int(*current);
    const auto root = _editorTheme ? _editorTheme->constFind(QStringLiteral("root")) : HighlightTheme::const_iterator();
    // The null test comes first because without a theme root is a default-made iterator that must
    // not be compared or read.
    QColor thumb = _editorTheme && root != _editorTheme->cend() && root->color ? *root->color : QColor(Qt::gray);
    thumb.setAlpha(kPopupThumbAlpha);
    m_suggestionPopup->setGeometry(qRound(left), qRound(top), qRound(listWidth), qRound(listHeight));
    m_suggestionPopup->setRows(labels, highlighted, _suggestionStyle, thumb);
    m_suggestionPopup->raise();
    m_suggestionPopup->show();
}

// ---------------------------------------------------------------- the context menu

void Scrivet::_layoutContextMenu()
{
    if (!m_contextMenu || !m_mounted)
        return;
    const std::optional<QPointF> &at = _contextMenuOffsetNotifier.value();
    // The row actions write (-1, -1) to close the menu, and the notifier's listener brings that
    // value here.
    if (!at || at->x() < 0 || at->y() < 0) {
        m_contextMenu->hide();
        return;
    }
    ScrivetController &c = *_controller;
    const bool readOnly = c.readOnly;
    QPointer<Scrivet> self(this);
    // Wraps an action so that the menu closes after it. The QPointer turns a call that arrives
    // after the editor's destruction into a no-op.
    const auto closing = [self](std::function<void(ScrivetController &)> action) {
        return [self, action] {
            if (!self)
                return;
            action(*self->_controller);
            self->_contextMenuOffsetNotifier.setValue(QPointF(-1, -1));
        };
    };
    std::vector<ScrivetContextMenu::Row> rows;
    // Rows are fixed by the state at this moment: Cut and Copy need a selection, Cut and Paste a
    // writable editor.
    if (!c.selection().isCollapsed()) {
        if (!readOnly)
            rows.push_back({QStringLiteral("Cut"), ScrivetShortcutLabels::formatPrimaryModifierShortcut(Qt::Key_X),
                            closing([](ScrivetController &ctl) { ctl.cut(); })});
        rows.push_back({QStringLiteral("Copy"), ScrivetShortcutLabels::formatPrimaryModifierShortcut(Qt::Key_C),
                        closing([](ScrivetController &ctl) { ctl.copy(); })});
    }
    if (!readOnly)
        rows.push_back({QStringLiteral("Paste"), ScrivetShortcutLabels::formatPrimaryModifierShortcut(Qt::Key_V),
                        closing([](ScrivetController &ctl) {
                            scrivetSpawn(ctl.paste(), QStringLiteral("editor context menu paste"));
                        })});
    rows.push_back({QStringLiteral("Select All"), ScrivetShortcutLabels::formatPrimaryModifierShortcut(Qt::Key_A),
                    closing([](ScrivetController &ctl) { ctl.selectAll(); })});
    const auto root = _editorTheme ? _editorTheme->constFind(QStringLiteral("root")) : HighlightTheme::const_iterator();
    // Without a root colour the menu is white like the rest of the editor,
    // so the style's dark fallback text stays readable on it.
    const QColor background =
        _editorTheme && root != _editorTheme->cend() && root->background ? *root->background : QColor(Qt::white);
    m_contextMenu->setRows(std::move(rows), _suggestionStyle, background);
    m_contextMenu->move(at->toPoint());
    m_contextMenu->raise();
    m_contextMenu->show();
}

} // namespace orvane
