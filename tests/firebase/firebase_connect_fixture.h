#pragma once

#include "app/core/ordered_json.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_toolchain_ports.h"
#include "tests/fixtures/firebase_tools_sandbox.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane::test {

inline QByteArray connectReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A signed-in user "u1" owning project "p1" in an in-memory embedded store
// (written through the user's own rules), the project open in the IDE at a
// temporary Flutter folder, a home of its own, only fake tools on the
// search path, Google on loopback and virtual time.
class FirebaseConnectFixture : public ::testing::Test {
protected:
    FirebaseConnectFixture()
    {
        AppSettings::setOverride("firebaseCliOAuthClientId", "cli-client.apps");
        auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
        AuthClient::install(auth);
        store.put("Projects/p1", {{"ownerUid", "u1"}, {"memberUids", QStringList{"u1"}},
                                  {"memberRoles", QVariantMap{{"u1", "owner"}}}});
        BackendApp::installDocumentStore(
            store.store().boundTo([] { return std::optional<StoreCaller>(StoreCaller{"u1", "ada@example.com"}); }),
            store.shared());
        ide->project = ToolchainOpenProject{"p1", "Shop", root(), "flutter_app"};
        EXPECT_TRUE(writeTestFile(FirebaseCliHelper::_toolingMarkerFile(), R"({"version":"15.6.0","flutterfire":true})"));
        FirebaseToolsSandbox::signIn(clock.nowMs());
        google.route("GET", "/v1beta1/projects", FakeGoogleServer::json(200, R"({"results":[{"projectId":"shop-1"}]})"));
        google.route("GET", "/v1beta1/projects/shop-1", FakeGoogleServer::json(200, R"({"projectId":"shop-1"})"));
    }
    // The tools' credential as a fresh sign-in leaves it.
    Json signedInRecord() const { return FirebaseToolsSandbox::signedInRecord(clock.nowMs()); }
    ~FirebaseConnectFixture() override
    {
        QFile::remove(FirebaseCliHelper::_toolingMarkerFile());
        AuthClient::install(nullptr);
    }

    QString root() const { return project.path(); }
    QString file(const QString &relative) const { return QDir(root()).filePath(relative); }
    void write(const QString &relative, const QByteArray &bytes) { ASSERT_TRUE(writeTestFile(file(relative), bytes)); }
    QByteArray read(const QString &relative) const { return connectReadFile(file(relative)); }
    Json readJson(const QString &relative) const
    {
        return Json::parse(read(relative).toStdString(), nullptr, false);
    }

    // Jumps over the workflow's short waits (the sign-in grace, the polls)
    // but never over a run's own time limit, the shortest being 15 s.
    template<typename T>
    T drive(QCoro::Task<T> &&task)
    {
        return runOverWaits(clock, std::move(task), 5000);
    }

    // The Firebase tools answering per command; `extra` are shell case
    // branches tried first.
    void addFirebase(const QByteArray &extra = {})
    {
        FakeTools::Behaviour behaviour;
        behaviour.script = "case \"$*\" in\n" + extra +
                           "*--version*) echo 15.6.0; exit 0;;\n"
                           "*login:list*) echo 'Logged in as ann@example.com'; exit 0;;\n"
                           "*projects:list*) printf '%s' '{\"status\":\"success\",\"result\":[{\"projectId\":\"shop-1\","
                           "\"displayName\":\"Shop\"}]}'; exit 0;;\n"
                           "*apps:list*) printf '%s' '{\"status\":\"success\",\"result\":[]}'; exit 0;;\n"
                           "*remoteconfig:get*) printf '%s' '{}'; exit 0;;\n"
                           "*deploy*) exit 0;;\n"
                           "esac\n";
        tools.add("firebase", behaviour);
    }
    // FlutterFire writing the options, google-services.json (with a web
    // client) and .firebaserc of whatever project it was given.
    void addFlutterfire()
    {
        tools.add("dart");
        FakeTools::Behaviour behaviour;
        behaviour.script =
            "id=$(printf '%s\\n' \"$@\" | " + FakeTools::utility("sed").toUtf8() +
            " -n 's/^--project=//p')\n" + FakeTools::utility("mkdir").toUtf8() +
            " -p lib android/app\n"
            "printf 'class DefaultFirebaseOptions {\\n  apiKey: \"k\",\\n  projectId: \"%s\",\\n}\\n' \"$id\" > "
            "lib/firebase_options.dart\n"
            "printf '{\"project_info\":{\"project_id\":\"%s\"},\"client\":[{\"oauth_client\":[{\"client_id\":"
            "\"web-1.apps.googleusercontent.com\",\"client_type\":3}]}]}' \"$id\" > android/app/google-services.json\n"
            "printf '{\"projects\":{\"default\":\"%s\"}}' \"$id\" > .firebaserc\n";
        tools.add("flutterfire", behaviour);
    }
    // A Flutter app as the templates write it: a versioned pubspec, a
    // marked region, and android/ and web/ folders.
    void writeFlutterApp()
    {
        write("pubspec.yaml", "name: shop\nversion: 2.3.1+45\n");
        write("lib/main.dart", "void main() {\n  // orvane:firebase-start\n  // orvane:firebase-off | init();\n"
                               "  // orvane:firebase-end\n}\n");
        QDir(root()).mkpath("android/app");
        QDir(root()).mkpath("web");
    }

    FirebaseToolsSandbox sandbox;
    FakeTools &tools = sandbox.tools;
    FakeGoogleServer &google = sandbox.google;
    std::shared_ptr<MemorySecureStore> &secrets = sandbox.secrets;
    FakeClock clock;
    StoreFixture store;
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();
    QTemporaryDir project;
    ScopedPort<ToolchainIdePort, FakeToolchainIdePort> ide;
    ScopedPort<TaskProgress, FakeTaskProgress> progress;
};

} // namespace orvane::test
