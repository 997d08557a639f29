#pragma once

#include "app/project/project_model.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/store_fixture.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace orvane {

class OrvaneButton;

namespace test {

// The back-end functions of the publish screens on a loopback server, the
// signed-in user and a window with a snack-bar area. Controllers start fresh.
class PublishFixture : public ::testing::Test {
protected:
    struct Call {
        QString name;
        QVariantMap data;
    };

    PublishFixture();
    ~PublishFixture() override;

    // The hosting status every project answers.
    void setStatus(const QVariantMap &status) { m_statuses = QList<QVariantMap>() << status; }
    // Statuses answered one per read; the last one stays.
    void setStatuses(const QList<QVariantMap> &statuses) { m_statuses = statuses; }
    // What a function answers (an empty reply when none is set).
    void setReply(const QString &name, const QVariantMap &reply) { m_replies[name] = reply; }
    void holdCalls(const QString &name) { m_held.insert(name); }
    // The function answers a callable failure: a call whose caller keeps no
    // result still ends in its "… failed" log line, which a test can wait for.
    void failCalls(const QString &name) { m_failing.insert(name); }
    // Switches the functions off: the embedded back end answers none of them.
    void useEmbeddedBackEnd();

    int callsOf(const QString &name) const;
    QList<Call> callsNamed(const QString &name) const;

    // Opens `project` in the project controller.
    void openProject(const ProjectModel &project);
    static ProjectModel webProject(const QString &id = QStringLiteral("p1"));
    static ProjectModel flutterProject(const QString &id = QStringLiteral("p1"));

    // Puts `child` into the window and shows it.
    void show(QWidget *child);
    QString snack() const;

    FakeClock clock;
    StoreFixture store;
    std::shared_ptr<FakeNameResolver> resolver = std::make_shared<FakeNameResolver>();
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();
    FakeHttpServer functions;
    QWidget *window = nullptr;
    OrvaneScaffoldMessenger *messenger = nullptr;
    QWidget *area = nullptr;
    QStringList opened;

private:
    FakeResponse answer(const FakeRequest &request);

    QList<QVariantMap> m_statuses = QList<QVariantMap>() << QVariantMap();
    QHash<QString, QVariantMap> m_replies;
    QSet<QString> m_held;
    QSet<QString> m_failing;
    QList<Call> m_calls;
    mutable QMutex m_mutex;
};

// What a screen shows: the texts of its visible labels and buttons.
QStringList shownTexts(const QWidget *root);
bool shows(const QWidget *root, const QString &text);
// The visible button with exactly this text, or null.
OrvaneButton *buttonNamed(const QWidget *root, const QString &text);

} // namespace test
} // namespace orvane
