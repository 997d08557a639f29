#pragma once

#include "app/project/project_model.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace orvane {

class ControllerDashboard;
class DashboardCreateProjectCardWidget;
class DashboardFeedbackFabWidget;
class DashboardFlowLayout;
class DashboardHeaderActionsWidget;
class DashboardHeroWidget;
class DashboardProjectOpener;
class DashboardProjectCardsSkeletonWidget;
class OrvaneButton;
class OrvaneSearchTextField;
class OrvaneTextController;
class ProjectCardWidget;
struct ProjectCardArgs;

// The signed-in user's home on "/DashboardView": the top bar with search and
// actions, then the project grid led by the create tile, with skeletons while
// loading, the no-results panel after an empty search, paging near the end,
// and the feedback pill. Cards are kept per project id and only reordered.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int nearEndDistance = 280;

    // What the screen calls outside itself; appDeps() gives the program's.
    struct Deps {
        ControllerDashboard *dashboard = nullptr;
        // The whole open sequence (machine choice, access check, editor);
        // empty: the screen's own DashboardProjectOpener.
        std::function<QCoro::Task<void>(QWidget *context, ProjectModel project)> openProject;
        // The live record before team settings; none when access is gone
        // or could not be checked (the callee tells the user).
        std::function<QCoro::Task<std::optional<ProjectModel>>(QWidget *context, ProjectModel project)>
            liveProjectOrHandleRevoked;
        std::function<void(const QString &newName, const QString &projectId)> renameProject;
        std::function<QCoro::Task<void>(bool deleteFirebase, bool deleteLocalFiles,
                                        std::optional<QString> firebaseProjectId, QString projectId)>
            deleteProject;
        std::function<bool(bool canLoadExistingProject, const std::optional<QString> &memberUid,
                           const ProjectModel &project)>
            canOpenProjectEditor;
        std::function<std::optional<QDateTime>(const QString &memberUid, const QString &projectId)> lastOpenedAt;
        // Routes a user whose profile is incomplete; answers whether it did.
        std::function<bool(QWidget *context)> profileSetupGate;
        std::function<void(QWidget *context)> goToCreateProject;
        std::function<void(QWidget *context)> goToUserAdmin;
        std::function<void(QWidget *context)> goToSales;
        std::function<void(QWidget *context)> openSupport;
        std::function<void(QWidget *context)> goToFeedback;
        // Collaboration: the invitations inbox, the live watch behind its
        // badge, the badge's state, and the end of every collaboration watch.
        std::function<QCoro::Task<void>(QWidget *context)> openInvitationsInbox;
        std::function<void()> watchPendingInvitationBadge;
        std::function<bool()> hasPendingInvitation;
        std::function<void()> cancelCollaborationStreams;
    };
    static Deps appDeps();

    enum class Body { banned, loading, noResults, main };

    explicit DashboardView(QWidget *parent = nullptr);
    explicit DashboardView(Deps deps, QWidget *parent = nullptr);
    ~DashboardView() override;

    bool isBootstrapped() const { return m_isBootstrapped; }
    bool isOpeningProject() const { return m_isOpeningProject; }
    Body body() const { return m_body; }

    void _bootstrapDashboard();
    bool _enforceProfileSetupGate();
    void _onProjectsScrollNearEnd();
    QCoro::Task<void> _openProject(ProjectModel project);
    QCoro::Task<void> _openProjectSettings(ProjectModel project);
    void _openCreateProject();

    // Views the tests read.
    OrvaneSearchTextField *searchField() const { return m_searchField; }
    DashboardHeaderActionsWidget *headerActions() const { return m_headerActions; }
    DashboardHeroWidget *hero() const { return m_hero; }
    DashboardCreateProjectCardWidget *createCard() const { return m_createCard; }
    ProjectCardWidget *cardFor(const QString &projectId) const { return m_cards.value(projectId); }
    // The grid's cards in their shown order (the create tile left out).
    QList<ProjectCardWidget *> cardsInOrder() const;
    DashboardProjectCardsSkeletonWidget *loadingSkeleton() const { return m_loadingSkeleton; }
    DashboardProjectCardsSkeletonWidget *searchingSkeleton() const { return m_searchingSkeleton; }
    DashboardProjectCardsSkeletonWidget *loadingMoreSkeleton() const { return m_loadingMoreSkeleton; }
    OrvaneButton *loadMoreButton() const { return m_loadMore; }
    QWidget *noResultsPanel() const { return m_noResults; }
    QWidget *bannedView() const { return m_banned; }
    QScrollArea *scrollArea() const { return m_scroll; }
    DashboardFeedbackFabWidget *feedbackFab() const { return m_feedbackFab; }
    DashboardFlowLayout *gridLayout() const { return m_grid; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Tab walks the page as it reads: the top bar, the hero's grid row by
    // row (each card with its own controls), "Load more projects", then the
    // feedback pill. Qt's own chain follows creation, and cards are made
    // as pages arrive and move when projects change.
    bool focusNextPrevChild(bool next) override;

private:
    QList<QWidget *> tabStopsInReadingOrder() const;
    // After the page comes up, and again as its cards arrive.
    void scheduleKeyboardFocus(bool arriving);
    void giveKeyboardFocus();
    QWidget *_buildTopBar();
    QWidget *_buildNoSearchResults();
    QWidget *_buildMainContent();
    ProjectCardArgs _buildProjectCard(bool canLoadExistingProject, const ProjectModel &project) const;
    void rebuild();
    void rebuildGrid(bool canLoadExistingProject);
    void refreshLive();
    void placeFeedbackFab();
    std::optional<QString> memberUid() const;

    Deps m_deps;
    bool m_isBootstrapped = false;
    bool m_isOpeningProject = false;
    bool m_bootstrapScheduled = false;
    Body m_body = Body::loading;
    std::optional<QString> m_lastUid;
    OrvaneTextController *m_searchController;
    QWidget *m_topBar = nullptr;
    OrvaneSearchTextField *m_searchField = nullptr;
    DashboardHeaderActionsWidget *m_headerActions = nullptr;
    QStackedWidget *m_pages = nullptr;
    DashboardProjectCardsSkeletonWidget *m_loadingSkeleton = nullptr;
    QWidget *m_noResults = nullptr;
    QWidget *m_banned = nullptr;
    QScrollArea *m_scroll = nullptr;
    DashboardHeroWidget *m_hero = nullptr;
    QWidget *m_gridHost = nullptr;
    DashboardFlowLayout *m_grid = nullptr;
    DashboardCreateProjectCardWidget *m_createCard = nullptr;
    DashboardProjectCardsSkeletonWidget *m_searchingSkeleton = nullptr;
    DashboardProjectCardsSkeletonWidget *m_loadingMoreSkeleton = nullptr;
    OrvaneButton *m_loadMore = nullptr;
    DashboardFeedbackFabWidget *m_feedbackFab = nullptr;
    QHash<QString, ProjectCardWidget *> m_cards;
    // The stop the page itself gave the keyboard to; the user's own place
    // is never moved.
    QPointer<QWidget> m_keyboardGivenTo;
    bool m_focusCheckQueued = false;
    bool m_arrivedSinceFocusCheck = false;
    // The program's open flow, when the deps bring none.
    DashboardProjectOpener *m_opener = nullptr;
};

} // namespace orvane
