#pragma once

#include "app/project/project_model.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"

#include <QSize>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {
class ControllerNavigator;
class CreateProjectView;
class Navigator;
class OrvaneScaffoldMessenger;
} // namespace orvane

namespace orvane::test {

// The program's own routes in a window, on the embedded back end, with a
// fresh data folder and the complete user "u1" signed in.
class SignedInAppRoad {
public:
    explicit SignedInAppRoad(QSize windowSize);
    ~SignedInAppRoad();

    Navigator *navigator() const { return m_nav; }
    OrvaneScaffoldMessenger *host() const { return m_host.get(); }
    ControllerNavigator &navigation() const;
    StoreFixture &store() { return m_store; }

    // The dashboard, then its create tile; the create view, or null when a
    // step did not come.
    CreateProjectView *openCreateViewFromDashboard();
    // Names the project in the create view and continues; the open project
    // once the editor route shows and its workspace has its repository, or
    // none when a step did not come.
    std::optional<ProjectModel> createAndOpen(CreateProjectView *view, const QString &name);
    // A new window, new controllers and an empty file cache over the same
    // data folder, store and workspaces: the program as it starts again.
    // Ends on the dashboard; false when it did not show.
    bool restart();
    // Opens the project as the dashboard does once its card was chosen and
    // its machine confirmed; true once the editor route shows it.
    bool openFromDashboard(const ProjectModel &project);
    // A turn that builds a sign-in screen for a project without Firebase
    // asks, once it ended, to connect Firebase. These roads have nothing to
    // connect: an open "Connect Firebase" dialog is closed by Escape, as a
    // user would. Call it while waiting for such a turn to settle.
    static void closeConnectFirebaseDialogs();
    // Pumps until `quiet` holds once the queue and the frame's callbacks ran
    // without waking anything: each step of a turn's after-work starts the
    // next from an event already queued. False when that did not come.
    static bool pumpUntilSettled(const std::function<bool()> &quiet, int realTimeoutMs);

private:
    void start();

    QSize m_windowSize;
    QTemporaryDir m_dataHome;
    ScopedEnv m_dataHomeEnv;
    StoreFixture m_store;
    Navigator *m_nav = nullptr;
    std::unique_ptr<OrvaneScaffoldMessenger> m_host;
};

} // namespace orvane::test
