#pragma once

#include "app/core/clock.h"
#include "app/ide/editor/development_editor_body_rules.h"
#include "app/ide/editor/development_editor_sources.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace orvane {

class AgentFileConflictBanner;
class ControllerIdeSession;
class DevelopmentCodeEditorBody;
class DevelopmentEditorContent;
class DevelopmentOpenFileTabs;
class FindController;
class FindInFileRuruvBarWidget;
class IdePanelHeaderIconButton;

// The editor zone of the workbench: a header row, the open-file tabs and
// one body for the selected file, chosen by its kind. It is the road by
// which the agent's changes become visible: it re-resolves the selected
// file from the session's stamps and seeds, at most once per 1.5 s while a
// chat streams, and never over the user's unsaved edit.
//
// The page builds it with the session and puts it in its editor zone;
// everything else is read from the program's controllers.
class DevelopmentEditorWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 streamReloadThrottleMs = 1500;
    // What shows in place of a text too large to open.
    static QString tooLargeText();

    explicit DevelopmentEditorWidget(ControllerIdeSession &session, QWidget *parent = nullptr);
    DevelopmentEditorWidget(ControllerIdeSession &session, DevelopmentEditorSources sources,
                            QWidget *parent = nullptr);
    ~DevelopmentEditorWidget() override;

    // Builds at once what a change would build after the frame.
    void rebuild();

    DevelopmentEditorBodyRules::Body bodyKind() const { return m_bodyKind; }
    const QString &bodyKey() const { return m_bodyKey; }
    QWidget *body() const { return m_body; }
    DevelopmentCodeEditorBody *codeBody() const { return m_codeBody; }
    // The text handed to the body at the last build.
    const QString &shownText() const { return m_shownText; }
    DevelopmentOpenFileTabs *tabs() const { return m_tabs; }
    // The code editor's find bar, in the header while it is open.
    FindInFileRuruvBarWidget *findBar() const { return m_findBar; }
    AgentFileConflictBanner *banner() const { return m_banner; }
    IdePanelHeaderIconButton *searchButton() const { return m_search; }
    // None without the account's right to delete projects.
    IdePanelHeaderIconButton *exportButton() const { return m_export; }
    DevelopmentEditorContent &content() const { return *m_content; }
    bool isExporting() const { return _isExporting; }
    int streamReloadCount() const { return _streamReloadTick; }

    // Makes the review bar floated over the code editor while the file's
    // diff review is open; without one no bar is shown.
    using ReviewBarFactory = std::function<QWidget *(const QString &path, QWidget *parent)>;
    void setReviewBarFactory(ReviewBarFactory factory);
    QWidget *reviewBar() const { return m_reviewBar; }

    void _setDocsSourceEditMode(const QString &path, bool on);
    bool _isDocsSourceEditMode(const QString &path) const;
    // The header's export: the dialog for the folder, then the export.
    void _exportProject();
    // The tab's close button. An edit nothing would write unless the user
    // saves is not dropped unseen: the user chooses to save it, leave it
    // unsaved or keep the tab.
    void requestCloseTab(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the zone shows of its sources. A notification of a source that
    // leaves it as it was redraws nothing.
    struct Shown {
        QString projectId;
        bool aiPanelOnLeft = false;
        bool canDelete = false;
        bool canEdit = true;
        CodeEditorThemeId theme = CodeEditorThemeId::orvane;
        bool filesLoading = false;
        bool streaming = false;
        std::optional<QString> path;
        // The selected file as the assistant has it.
        std::optional<FileModel> file;
        QString assistantText;
        bool sessionContent = false;
        const FindController *findController = nullptr;
        bool findActive = false;
        friend bool operator==(const Shown &, const Shown &) = default;
    };
    Shown shownNow() const;
    void onSourceChanged();

    void syncReviewBar(const std::optional<QString> &path);
    void placeReviewBar();
    void scheduleRebuild();
    void onSessionChanged();
    void noteSelectedStamp();
    void _scheduleStreamFileReload();
    bool streaming() const;
    bool canEdit() const;
    int contentStamp(const std::optional<QString> &path) const;
    void rebuildHeader();
    void rebuildExportButton();
    void rebuildFindBar();
    void rebuildBanner(const std::optional<QString> &path);
    void rebuildBody(const std::optional<QString> &path);
    DevelopmentEditorBodyRules::Facts factsFor(const std::optional<QString> &path, const QString &text,
                                               bool filesLoading) const;
    QWidget *makeBody(DevelopmentEditorBodyRules::Body body, const QString &path);
    void bindCodeBody(const QString &path, const QString &text);
    void dropBody();
    static QCoro::Task<void> runExport(QPointer<DevelopmentEditorWidget> self);
    static QCoro::Task<void> closeUnsavedTab(QPointer<DevelopmentEditorWidget> self, QString path);

    QPointer<ControllerIdeSession> m_session;
    DevelopmentEditorSources m_sources;
    std::unique_ptr<DevelopmentEditorContent> m_content;
    // What the last build showed.
    std::optional<Shown> m_shown;

    std::optional<QString> _lastProjectId;
    bool _isExporting = false;
    // Tabs whose close is being asked about: one question each.
    QSet<QString> m_closeQuestions;
    QSet<QString> _docsSourceEditPaths;
    qint64 m_lastLocalContentWrite = -1;
    std::optional<QString> m_stampPath;
    int m_lastStamp = 0;
    TimerHandle _streamReloadTimer;
    int _streamReloadTick = 0;
    bool m_rebuildQueued = false;
    bool m_building = false;

    QHBoxLayout *m_header = nullptr;
    QWidget *m_leftAiToggle = nullptr;
    QWidget *m_explorerToggle = nullptr;
    QWidget *m_headerBar = nullptr;
    FindInFileRuruvBarWidget *m_findBar = nullptr;
    IdePanelHeaderIconButton *m_search = nullptr;
    IdePanelHeaderIconButton *m_export = nullptr;
    QWidget *m_rightAiToggle = nullptr;
    DevelopmentOpenFileTabs *m_tabs = nullptr;
    QVBoxLayout *m_pane = nullptr;
    AgentFileConflictBanner *m_banner = nullptr;
    QString m_bannerPath;
    QWidget *m_body = nullptr;
    DevelopmentCodeEditorBody *m_codeBody = nullptr;
    DevelopmentEditorBodyRules::Body m_bodyKind = DevelopmentEditorBodyRules::Body::noSelection;
    QString m_bodyKey;
    QString m_shownText;
    ReviewBarFactory m_reviewBarFactory;
    QPointer<QWidget> m_reviewBar;
    // The theme whose colours the bar has.
    std::optional<CodeEditorThemeId> m_reviewBarTheme;
};

} // namespace orvane
