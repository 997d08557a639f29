/*
 * Works out a project's Firebase set-up from its own files, without asking Firebase. The project
 * id comes from the first of three files that names one, and a later file is read only while none
 * is found. An empty root returns the default status, with no id and every flag false.
 */
#include "app/firebase/connect/firebase_local_setup_status_helper.h"

#include "app/core/ordered_json.h"
#include "app/firebase/tooling/firebase_workspace_text_helper.h"

#include <QRegularExpression>

namespace orvane {
namespace {

Json localSetupJson(const QString &root, const QString &relative)
{
    const std::optional<QString> text = FirebaseWorkspaceTextHelper::readTextSync(root, relative);
    if (!text)
        return Json();
    // With exceptions turned off, malformed text gives a discarded value, for which is_object and
    // is_string are both false.
    return Json::parse(text->toStdString(), nullptr, false);
}

std::optional<QString> localSetupNestedText(const Json &object, const char *outer, const char *inner)
{
    const Json &section = jsonMember(object, outer);
    const Json &value = jsonMember(section, inner);
    if (!value.is_string())
        return std::nullopt;
    // The text is copied out here because callers pass a temporary document that is gone once
    // their statement ends.
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

FirebaseLocalSetupStatus FirebaseLocalSetupStatusHelper::inspect(const QString &projectRoot)
{
    FirebaseLocalSetupStatus status;
    const QString root = FirebaseWorkspaceTextHelper::normalizeRoot(projectRoot);
    if (root.isEmpty())
        return status;
    status.projectId = localSetupNestedText(localSetupJson(root, QStringLiteral(".firebaserc")), "projects", "default");
    if (!status.projectId)
        status.projectId = localSetupNestedText(
            localSetupJson(root, QStringLiteral("android/app/google-services.json")), "project_info", "project_id");
    if (!status.projectId) {
        // Accepts either quote mark, and the first match in the file wins: projectId: 'demo-app'
        // gives demo-app. Without a match the captured text is empty and the id stays unset.
        static const QRegularExpression optionsProjectId(QStringLiteral("projectId:\\s*['\"]([^'\"]+)['\"]"));
        if (const std::optional<QString> options =
                FirebaseWorkspaceTextHelper::readTextSync(root, QStringLiteral("lib/firebase_options.dart"))) {
            const QString id = optionsProjectId.match(*options).captured(1).trimmed();
            if (!id.isEmpty())
                status.projectId = id;
        }
    }
    status.hasProjectId = status.projectId.has_value();
    // Kept in a named local because providers may refer into it.
    const Json config = localSetupJson(root, QStringLiteral("firebase.json"));
    const Json &providers = jsonMember(jsonMember(config, "auth"), "providers");
    // An empty providers object does not count as configured; at least one entry is needed.
    status.authConfigured = config.is_object() && providers.is_object() && !providers.empty();
    status.remoteConfigConfigured =
        FirebaseWorkspaceTextHelper::pathExistsSync(root, QStringLiteral("remoteconfig.template.json"))
        || (config.is_object() && config.contains("remoteconfig"));
    return status;
}

} // namespace orvane
