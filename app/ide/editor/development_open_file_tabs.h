#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace orvane {

class IdeFileIcon;
class IdeReorderableHorizontalStrip;
class OrvaneScrollController;

// One open file's tab: icon, short label, close button. Library files
// outside the project are tinted orange.
class DevelopmentOpenFileTab : public QWidget {
    Q_OBJECT
public:
    DevelopmentOpenFileTab(const QString &label, bool external, bool selected, bool unsaved,
                           std::function<void()> onSelect, std::function<void()> onClose, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    bool isExternal() const { return m_external; }
    bool isSelected() const { return m_selected; }
    // The file holds edits nothing writes until the user saves.
    bool isUnsaved() const { return m_unsavedMark != nullptr; }
    QLabel *unsavedMark() const { return m_unsavedMark; }
    bool isHovered() const { return m_hovered; }
    QToolButton *closeButton() const { return m_close; }
    QColor background() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_label;
    bool m_external;
    bool m_selected;
    bool m_hovered = false;
    std::function<void()> m_onSelect;
    QLabel *m_unsavedMark = nullptr;
    QToolButton *m_close = nullptr;
};

// The strip of open-file tabs in the session's order. It brings the selected
// tab into view when the selection or the set of files changes; a pure
// reorder (a drag) never scrolls.
class DevelopmentOpenFileTabs : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &path)> select;
        std::function<void(const QString &path)> close;
        // Remove-at and insert-at positions of the list.
        std::function<void(int from, int to)> reorder;
    };
    static constexpr int revealAttempts = 17;
    static constexpr int revealAnimationMs = 280;

    explicit DevelopmentOpenFileTabs(Actions actions, QWidget *parent = nullptr);
    ~DevelopmentOpenFileTabs() override;

    void setPaths(const QStringList &paths, const std::optional<QString> &selectedPath,
                  const QSet<QString> &unsavedPaths = {});
    const QStringList &paths() const { return m_paths; }
    DevelopmentOpenFileTab *tabAt(int index) const;
    IdeReorderableHorizontalStrip *strip() const { return m_strip; }
    OrvaneScrollController *scrollController() const { return m_scroll.get(); }
    // How many reveals were scheduled so far.
    int revealRequests() const { return m_revealRequests; }

    // Chat diagrams by their label, library files by their name, the others
    // by the shortest trailing part that no other open file shares.
    static QStringList labelsFor(const QStringList &paths);
    // Same length and the same set of files.
    static bool isReorderOnly(const QStringList &previous, const QStringList &next);
    // Where a tab outside the viewport's 6-pixel margins is scrolled to: its
    // trailing edge to the viewport's trailing edge, or its leading edge to
    // the leading edge when it is cut off there; none when it is visible.
    static std::optional<double> revealOffset(double pixels, const QRectF &tab, const QRectF &viewport);

private:
    void scheduleScrollToSelectedTab(int attempt = 0);
    // False while the selected tab is not laid out yet.
    bool scrollToSelectedTab();

    Actions m_actions;
    QStringList m_paths;
    QStringList m_labels;
    std::optional<QString> m_selected;
    QSet<QString> m_unsaved;
    std::unique_ptr<OrvaneScrollController> m_scroll;
    QHBoxLayout *m_layout = nullptr;
    IdeReorderableHorizontalStrip *m_strip = nullptr;
    QList<QPointer<DevelopmentOpenFileTab>> m_tabs;
    int m_revealRequests = 0;
};

} // namespace orvane
