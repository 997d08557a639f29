/*
 * Answers two questions about the user's app: what its Dart package is called, and which Firebase
 * project it belongs to. For the second, the saved link document comes first: loadConfig reads it,
 * and small checks judge whether it is connected or merely names a project. Only when it names
 * none does resolveLinkedFirebaseProject turn to the files in the project folder. Nothing here
 * writes or caches an answer.
 */
#include "app/firebase/connect/firebase_project_setup_helper.h"

#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/core/ordered_json.h"
#include "app/firebase/tooling/firebase_workspace_text_helper.h"
#include "app/platform/app_constant.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_files.h"
#include "app/remote/crud_firestore.h"
#include "app/toolchain/dart_package_name_helper.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace orvane {
QString FirebaseProjectSetupHelper::readPackageName(const QString &projectName, const QString &projectRoot)
{
    // Tied to the start of a line, so an indented name: key deeper in the YAML is not taken; the
    // first match wins.
    static const QRegularExpression nameLine(QStringLiteral("^name:\\s*(\\S+)"), QRegularExpression::MultilineOption);
    // \A and \z bind the pattern to the whole text, whereas $ would also accept a line break at
    // the end.
    static const QRegularExpression plainName(QStringLiteral("\\A[a-z][a-z0-9_]*\\z"));
    const QString root = projectRoot.trimmed();
    if (!root.isEmpty()) {
        QFile pubspec(QDir(root).filePath(QStringLiteral("pubspec.yaml")));
        if (pubspec.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch match = nameLine.match(QString::fromUtf8(pubspec.readAll()));
            if (match.hasMatch()) {
                QString value = match.captured(1).trimmed();
                // YAML allows the name in quotes: "my_app" with its quotes is 8 characters, and
                // mid(1, 6) leaves my_app. The size check keeps a lone quote from passing as a
                // pair.
                if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
                    value.endsWith(value.at(0)))
                    value = value.mid(1, value.size() - 2);
                // The agent can write pubspec.yaml and the name goes to
                // command-line tools and generated files: what sanitising
                // leaves that is still no plain package name is not used.
                const QString name = DartPackageNameHelper::sanitize(value);
                // Once a name line is found it settles the result: an unusable name gives the
                // default, not a name made from projectName.
                return plainName.match(name).hasMatch() ? name : DartPackageNameHelper::defaultPackageName;
            }
        }
    }
    // Reached with a blank root, a pubspec.yaml that cannot be opened, or one without a name line.
    return DartPackageNameHelper::fromProjectName(projectName);
}

QCoro::Task<std::optional<FirebaseConfigModel>> FirebaseProjectSetupHelper::loadConfig(QString projectId)
{
    const QString id = projectId.trimmed();
    // A blank id cannot form a document path, so this ends before Firestore is asked.
    if (id.isEmpty())
        co_return std::nullopt;
    QCoro::Task<std::optional<QVariantMap>> reading = CRUDFirestore::instance().getDocument(
        AppConstant::projectSubcollectionPath(id, AppConstant::firebaseConfigSubcollection), QStringLiteral("config"));
    const std::optional<QVariantMap> document = co_await std::move(reading);
    if (!document)
        co_return std::nullopt;
    co_return FirebaseConfigModel::fromMap(*document);
}

bool FirebaseProjectSetupHelper::isConfigConnected(const std::optional<FirebaseConfigModel> &config)
{
    // Both parts are needed: a disconnected link keeps its project id, so the id alone proves no
    // connection.
    return config && config->isConnected && !config->firebaseProjectId.trimmed().isEmpty();
}

QCoro::Task<bool> FirebaseProjectSetupHelper::isFirebaseConnected(QString projectId)
{
    // A failed read and a missing link both come out as false; a caller that must tell them apart
    // has to use loadConfig.
    try {
        QCoro::Task<std::optional<FirebaseConfigModel>> reading = loadConfig(projectId);
        const std::optional<FirebaseConfigModel> config = co_await std::move(reading);
        co_return isConfigConnected(config);
    } catch (...) {
        co_return false;
    }
}

std::optional<FirebaseLinkedProjectInfo>
FirebaseProjectSetupHelper::linkedProjectFromConfig(const std::optional<FirebaseConfigModel> &config)
{
    if (!config || config->firebaseProjectId.trimmed().isEmpty())
        return std::nullopt;
    // A blank name becomes no name, so callers test the optional and need no check for empty text.
    const QString name = config->firebaseProjectName.trimmed();
    return FirebaseLinkedProjectInfo{config->firebaseProjectId.trimmed(),
                                     name.isEmpty() ? std::nullopt : std::optional<QString>(name)};
}

QCoro::Task<std::optional<FirebaseLinkedProjectInfo>>
FirebaseProjectSetupHelper::resolveLinkedFirebaseProject(std::optional<QString> projectRoot, QString projectId,
                                                         bool readProjectFiles)
{
    // An exception from loadConfig passes to the caller; it does not lead on to the project files.
    QCoro::Task<std::optional<FirebaseConfigModel>> reading = loadConfig(projectId);
    const std::optional<FirebaseConfigModel> config = co_await std::move(reading);
    if (const std::optional<FirebaseLinkedProjectInfo> linked = linkedProjectFromConfig(config))
        co_return linked;
    const QString root = projectRoot.value_or(QString()).trimmed();
    if (!readProjectFiles || root.isEmpty())
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> local = readLocalFirebaseProjectId(root);
    const std::optional<QString> id = co_await std::move(local);
    if (!id)
        co_return std::nullopt;
    // The local lookup yields an id alone, so the display name stays unset.
    co_return FirebaseLinkedProjectInfo{*id, std::nullopt};
}

QCoro::Task<std::optional<QString>> FirebaseProjectSetupHelper::readLocalFirebaseProjectId(QString projectRoot)
{
    const QString root = projectRoot.trimmed();
    if (root.isEmpty())
        co_return std::nullopt;
    const bool cloud = CloudWorkspaceHelper::isVirtualRoot(root);
    // This lambda is a coroutine whose captures live in the lambda object, so read must outlive
    // the tasks it returns; awaiting them in this function ensures that. The relative argument is
    // a reference to a caller's temporary and must not be used after a suspension.
    const auto read = [cloud, root](const QString &relative) -> QCoro::Task<std::optional<QString>> {
        if (cloud)
            co_return FirebaseWorkspaceTextHelper::readTextSync(root, relative);
        QCoro::Task<std::optional<QString>> reading = appContainer().port<ProjectFiles>().readFile(root, relative);
        const std::optional<QString> text = co_await std::move(reading);
        co_return text;
    };
    // Each row names a file and the two nested keys to follow: {"projects": {"default":
    // "demo-app"}} in .firebaserc gives demo-app. Row order is precedence.
    const struct {
        const char *path;
        const char *outer;
        const char *inner;
        const char *label;
    } jsonFiles[] = {{".firebaserc", "projects", "default", ".firebaserc"},
                     {"android/app/google-services.json", "project_info", "project_id", "google-services.json"}};
    for (const auto &file : jsonFiles) {
        QCoro::Task<std::optional<QString>> reading = read(QString::fromLatin1(file.path));
        const std::optional<QString> text = co_await std::move(reading);
        if (!text)
            continue;
        Json parsed;
        try {
            // Broken JSON is logged and skipped, so a damaged .firebaserc still lets
            // google-services.json answer.
            parsed = Json::parse(text->toStdString());
        } catch (const std::exception &error) {
            log(QStringLiteral("FirebaseProjectSetupHelper: invalid ") + QLatin1String(file.label) +
                QStringLiteral(" — ") + QString::fromUtf8(error.what()));
            continue;
        }
        const Json &outer = parsed.is_object() ? jsonMember(parsed, file.outer) : parsed;
        const Json &value = outer.is_object() ? jsonMember(outer, file.inner) : outer;
        // A value that is not a string, or is blank, is no answer, and the loop goes on to the
        // next file.
        if (value.is_string()) {
            const QString id = QString::fromStdString(value.get<std::string>()).trimmed();
            if (!id.isEmpty())
                co_return id;
        }
    }
    // The options file is Dart source, so it is searched as text: projectId: 'demo-app' gives
    // demo-app. The first match decides, even where the file holds options for several platforms.
    static const QRegularExpression optionsProjectId(QStringLiteral("projectId:\\s*['\"]([^'\"]+)['\"]"));
    QCoro::Task<std::optional<QString>> options = read(QStringLiteral("lib/firebase_options.dart"));
    const std::optional<QString> source = co_await std::move(options);
    if (source) {
        const QRegularExpressionMatch match = optionsProjectId.match(*source);
        const QString id = match.hasMatch() ? match.captured(1).trimmed() : QString();
        if (!id.isEmpty())
            co_return id;
    }
    co_return std::nullopt;
}

} // namespace orvane
