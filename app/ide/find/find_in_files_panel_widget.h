/*
 * Binds a search field, a list of result cards and one code preview to a find controller that the
 * panel refers to but does not own. The panel keeps its own list of hits and marks the selected
 * one by an optional index. Searching is a coroutine, so the event loop can run, and the state
 * here can change, before a search has finished.
 */
#pragma once

#include "app/core/clock.h"
#include "app/ide/find/find_in_files_match_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QKeyEvent;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class ControllerFindInFiles;
class FindFileGroupCard;
class FindMatchPreview;
class OrvaneSearchTextField;
class OrvaneTextController;

// The floating find-in-files panel: a query field, the project's hits by
// file, the code around the selected hit, and opening a hit in the editor.
// Made fresh for each opening; its state dies with it.
class FindInFilesPanelWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 720;
    static constexpr double maxHeightFraction = 0.72;
    static constexpr qint64 debounceMs = 250;

    explicit FindInFilesPanelWidget(QWidget *parent = nullptr);
    ~FindInFilesPanelWidget() override;

    // "3 matches in project"; "1 match in project" for exactly one hit.
    static QString countStatus(int resultCount, int resultsSize);

    std::optional<int> selectedIndex() const { return _selectedIndex; }
    OrvaneSearchTextField *searchField() const { return m_field; }
    OrvaneTextController *textController() const { return m_text; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *footerShortcutLabel() const { return m_footerShortcut; }
    QToolButton *closeButton() const { return m_close; }
    // Returned by reference: a caller sees later changes to the list and must not keep the
    // reference beyond the panel's life.
    const QList<FindFileGroupCard *> &groupCards() const { return m_cards; }
    FindMatchPreview *preview() const { return m_preview; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void start();
    void onFieldChanged();
    // Code after a co_await in here cannot assume that the members, or the panel itself, are as
    // they were before it.
    QCoro::Task<void> runSearch();
    // True when the key was the panel's.
    bool handleKey(QKeyEvent *event);
    // An empty optional means that no hit is selected, so index 0 stays an ordinary hit.
    void selectHit(std::optional<int> index);
    void openAt(int index);
    // Takes its own copy of the match, so a change to the list of results cannot alter it.
    void openFileInWorkspace(FindInFilesMatchModel match);
    void refreshFromController();
    void rebuildResults();
    void refreshSelection();
    void dropPreview();

    // A reference cannot be rebound, so the controller has to outlive the panel.
    ControllerFindInFiles &m_controller;
    OrvaneTextController *m_text = nullptr;
    OrvaneSearchTextField *m_field = nullptr;
    TimerHandle m_debounce;
    std::optional<int> _selectedIndex;
    QList<FindInFilesMatchModel> m_shownResults;
    bool m_resultsShown = false;
    bool m_opening = false;

    QLabel *m_status = nullptr;
    QToolButton *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_previewDivider = nullptr;
    QVBoxLayout *m_previewSlot = nullptr;
    FindMatchPreview *m_preview = nullptr;
    QLabel *m_footerShortcut = nullptr;
    // The list does not own the cards: deleting a card leaves its pointer here until it is
    // removed.
    QList<FindFileGroupCard *> m_cards;
};

} // namespace orvane
