/*
 * Stands in for the services behind the setup dialog, so that tests decide what sign-in, project
 * listing and connecting answer. Public fields hold the script, and the overrides read them when
 * called, count the call and keep what was passed in. Failure and result lists are used up from
 * the front, and an empty list means success. Delays run on the application's Clock, so a test can
 * hold a call halfway by not advancing it. Unchanged defaults describe a signed-in user with ready
 * tooling and no linked project.
 */
#pragma once

#include "app/core/clock.h"
#include "app/firebase/connect/firebase_project_setup_exception.h"
#include "app/firebase/connect/firebase_setup_services.h"
#include "app/firebase/tooling/firebase_login_session.h"

#include <QStringList>
#include <QUrl>

namespace orvane::test {

// The dialog's services as a script: answers set by the test, calls counted.
// Waits that a test wants to hold run on the fake clock.
class FakeFirebaseSetupServices final : public FirebaseSetupServices {
public:
    bool configured = true;
    bool stored = true;
    FirebaseCliAuthState state = FirebaseCliAuthState::authenticated;
    qint64 authDelayMs = 0;
    // One entry is used per start, so two entries fail two starts and the third succeeds.
    QStringList beginFailures; // thrown by the next starts, in order
    QString authorizeUrl;      // the sign-in page the starts hand out; a fresh https one each when empty
    // Gives each session a redirect address, which tells the dialog to wait for the browser
    // instead of asking for a code.
    bool loopback = true;
    QList<bool> completeResults; // answers of the next completions; true after
    qint64 completeDelayMs = 0;
    bool toolingReady = true;
    QList<FirebaseProjectSummary> projects;
    std::optional<FirebaseLinkedProjectInfo> linked;
    // Has an effect only together with a linked project; see willReconnectOnly().
    bool reconnect = false;
    QStringList connectFailures; // FirebaseProjectSetupException messages, in order
    qint64 connectDelayMs = 0;

    // A connect counts in connectCalls when it starts and in connectsFinished when it succeeds. A
    // gap between the two is a connect that failed or is still waiting.
    int authCalls = 0, beginCalls = 0, completeCalls = 0, connectCalls = 0, connectsFinished = 0, persists = 0,
        cancels = 0, consoles = 0;
    QList<QUrl> opened;
    QStringList codes;

    bool loginConfigured() override { return configured; }
    QCoro::Task<bool> hasStoredFirebaseCredentials() override { co_return stored; }
    QCoro::Task<FirebaseCliAuthState> authState() override
    {
        // Counted before the wait, so a check that hangs already shows. The state is read after
        // the wait, so a change made meanwhile is what gets returned.
        ++authCalls;
        if (authDelayMs > 0)
            co_await Clock::delay(authDelayMs);
        co_return state;
    }
    void cancelActiveLogin() override { ++cancels; }
    QCoro::Task<std::shared_ptr<FirebaseLoginSession>> beginLogin(bool) override
    {
        // Counted before a scripted failure is thrown, so failed starts are included. The
        // exception reaches the caller when it awaits the task.
        ++beginCalls;
        if (!beginFailures.isEmpty())
            throw std::runtime_error(beginFailures.takeFirst().toStdString());
        auto session = std::make_shared<FirebaseLoginSession>();
        // The number of the start goes into the address, so the second login gets a page ending in
        // n=2 and can be told from the first.
        session->authorizeUrl = authorizeUrl.isEmpty() ? QStringLiteral("https://accounts.example.com/o/auth?n=") +
                                                             QString::number(beginCalls)
                                                       : authorizeUrl;
        if (loopback)
            session->redirectUri = QStringLiteral("http://localhost:47825");
        co_return session;
    }
    QCoro::Task<bool> completeLogin(QString code, std::shared_ptr<FirebaseLoginSession>) override
    {
        // Call and code are recorded at once, while the result is taken after the delay.
        ++completeCalls;
        codes << code;
        if (completeDelayMs > 0)
            co_await Clock::delay(completeDelayMs);
        co_return completeResults.isEmpty() ? true : completeResults.takeFirst();
    }
    QCoro::Task<bool> prepareLoginTooling(std::function<void(const QString &)>) override { co_return true; }
    QCoro::Task<bool> isToolingReady() override { co_return toolingReady; }
    QCoro::Task<bool> ensureFirebaseCliAvailable() override { co_return toolingReady; }
    // Stays false whatever toolingReady says.
    QCoro::Task<bool> ensureGcloudAvailable() override { co_return false; }
    // Copies: QCoro moves from a named value given to co_return.
    QCoro::Task<QList<FirebaseProjectSummary>> listProjects() override
    {
        const QList<FirebaseProjectSummary> listed = projects;
        co_return listed;
    }
    QCoro::Task<bool> openConsole() override
    {
        ++consoles;
        co_return true;
    }
    bool openInBrowser(const QUrl &address) override
    {
        opened << address;
        return true;
    }
    QCoro::Task<std::optional<FirebaseLinkedProjectInfo>> resolveLinkedFirebaseProject(QString, QString) override
    {
        // The copy leaves the linked project in place, because willReconnectOnly() compares with
        // it later.
        const std::optional<FirebaseLinkedProjectInfo> found = linked;
        co_return found;
    }
    QCoro::Task<bool> willReconnectOnly(bool createNew, QString firebaseProjectId, QString) override
    {
        // With shop-1 linked and reconnect set, asking for shop-1 gives true, while another id or
        // a new project gives false. The has_value() test must come before the id is read.
        const bool answer = !createNew && reconnect && linked.has_value() && linked->projectId == firebaseProjectId;
        co_return answer;
    }
    QCoro::Task<void> connectProject(bool, QString, QString, QString, FirebaseProjectSetupHelper::Progress onProgress,
                                     QString, QString) override
    {
        ++connectCalls;
        if (connectDelayMs > 0)
            co_await Clock::delay(connectDelayMs);
        // A scripted failure comes after the delay and before any progress, so a failed connect
        // reports none and is not counted as finished.
        if (!connectFailures.isEmpty())
            throw FirebaseProjectSetupException(connectFailures.takeFirst());
        onProgress(QStringLiteral("Saving\u2026"), 1.0);
        ++connectsFinished;
    }
    QCoro::Task<void> persistLoginToVault() override
    {
        ++persists;
        co_return;
    }
};

} // namespace orvane::test
