/*
 * Installs the fakes the publish screens run on, answers their function calls from tables the
 * tests fill, and reads widgets back as text. The constructor puts the resolver, user, URL opener
 * and server address in place before it builds the window; the destructor removes them once the
 * widgets are gone. Each request goes through answer, which records the call and picks the reply
 * under m_mutex. The free functions at the end look only at what is visible below a given widget.
 */
#include "tests/publish/publish_fixture.h"

#include "app/core/app_container.h"
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/name_resolver.h"
#include "app/platform/url_launcher.h"
#include "app/project/controller_project.h"
#include "app/publish/controller_hosting.h"
#include "app/ui/orvane_button.h"
#include "tests/fixtures/task_runner.h"

#include <QJsonDocument>
#include <QLabel>
#include <QMutexLocker>
#include <QVBoxLayout>

namespace orvane::test {

PublishFixture::PublishFixture()
{
    appContainer().resetForTest();
    NameResolver::install(resolver);
    auth->setUser(FakeAuthClient::sampleUser(QStringLiteral("u1")));
    AuthClient::install(auth);
    // Links are noted in `opened` and reported as opened, so no browser starts.
    UrlLauncher::setOpenerForTest([this](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    functions.setHandler([this](const FakeRequest &request) { return answer(request); });
    AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), functions.url(QStringLiteral("")).toString());
    window = new QWidget;
    auto *column = new QVBoxLayout(window);
    // No margins here or on `area`, so these layouts take no width from the page under test.
    column->setContentsMargins(0, 0, 0, 0);
    area = new QWidget;
    new QVBoxLayout(area);
    area->layout()->setContentsMargins(0, 0, 0, 0);
    messenger = new OrvaneScaffoldMessenger(area, window);
    column->addWidget(messenger);
    window->resize(1280, 900);
}

PublishFixture::~PublishFixture()
{
    // Held replies go out first, or a held status load would keep the wait below going to its
    // limit.
    functions.release();
    // A status load the test held ends before the controller goes.
    test::pumpUntil([] { return !appContainer().read<ControllerHosting>().isLoading(); }, 20000);
    // The widgets go before the container is reset, because pages work with the controllers it
    // holds.
    delete window;
    appContainer().resetForTest();
    UrlLauncher::setOpenerForTest({});
    AppSettings::clearOverrides();
    AuthClient::install(nullptr);
    NameResolver::install(nullptr);
}

void PublishFixture::useEmbeddedBackEnd()
{
    AppSettings::clearOverrides();
}

FakeResponse PublishFixture::answer(const FakeRequest &request)
{
    // The function name is the last path segment, and the arguments sit under "data". A body that
    // is not valid JSON gives an empty map.
    const QString name = request.path.section(QLatin1Char('/'), -1);
    const QVariantMap data = QJsonDocument::fromJson(request.body).toVariant().toMap().value("data").toMap();
    QMutexLocker lock(&m_mutex);
    m_calls.append({name, data});
    FakeResponse response;
    // The call is already recorded at this point, so callsOf counts it even while its reply is
    // held.
    response.hold = m_held.contains(name);
    QVariantMap reply = m_replies.value(name);
    // With statuses A and B, the first read gets A and later reads get B, since the last one is
    // never taken out. An empty list answers an empty map.
    if (name == QLatin1String("getSiteHostingStatus"))
        reply = m_statuses.size() > 1 ? m_statuses.takeFirst() : m_statuses.value(0);
    response.body = QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("result"), reply}}).toJson(QJsonDocument::Compact);
    // The failure replaces a reply that was already picked, so a failing status read still uses up
    // one queued status.
    if (m_failing.contains(name)) {
        response.status = 500;
        response.body = R"({"error":{"status":"INTERNAL","message":"held back by the test"}})";
    }
    return response;
}

int PublishFixture::callsOf(const QString &name) const
{
    return int(callsNamed(name).size());
}

// Returns copies in order of arrival, which stay valid after the lock is dropped. callsOf relies
// on the lock taken here; m_mutex is not recursive, so locking there as well would deadlock.
QList<PublishFixture::Call> PublishFixture::callsNamed(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    QList<Call> found;
    for (const Call &call : m_calls) {
        if (call.name == name)
            found << call;
    }
    return found;
}

void PublishFixture::openProject(const ProjectModel &project)
{
    appContainer().read<ControllerProject>().setProject(project);
}

ProjectModel PublishFixture::webProject(const QString &id)
{
    ProjectModel project;
    project.uid = id;
    project.name = QStringLiteral("Shop");
    project.typeId = QStringLiteral("web_basic");
    return project;
}

ProjectModel PublishFixture::flutterProject(const QString &id)
{
    ProjectModel project = webProject(id);
    project.typeId = QStringLiteral("flutter_app");
    return project;
}

void PublishFixture::show(QWidget *child)
{
    // The layout makes `area` the parent, so the child is deleted with the window. Several
    // children share one column, which is why tests delete a page before loading the next.
    area->layout()->addWidget(child);
    window->show();
    child->show();
}

QString PublishFixture::snack() const
{
    return messenger->current() ? messenger->current()->content : QString();
}

// isVisibleTo(root) ignores whether root itself is shown, so this also works on a widget that was
// never opened. Labels come before buttons, so the order is not that of the screen.
QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    }
    for (const OrvaneButton *button : root->findChildren<OrvaneButton *>()) {
        if (button->isVisibleTo(root) && !button->text().isEmpty())
            texts << button->text();
    }
    return texts;
}

bool shows(const QWidget *root, const QString &text)
{
    return shownTexts(root).contains(text);
}

OrvaneButton *buttonNamed(const QWidget *root, const QString &text)
{
    for (OrvaneButton *button : root->findChildren<OrvaneButton *>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace orvane::test
