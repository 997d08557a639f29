#include "app/firebase/connect/firebase_project_setup_helper.h"

#include "app/platform/app_constant.h"
#include "app/remote/crud_firestore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace orvane {
namespace {

const QString kFirebaseDefaultPackageName = QStringLiteral("my_app");

} // namespace

QString FirebaseProjectSetupHelper::_sanitizePackageName(const QString &raw)
{
    static const QRegularExpression packageName(QStringLiteral("^[a-z][a-z0-9_]*\\z"));
    static const QRegularExpression notNameChars(QStringLiteral("[^a-z0-9_]+"));
    static const QRegularExpression edgeUnderscores(QStringLiteral("^_+|_+\\z"));
    QString name = raw.trimmed().toLower();
    name.replace(notNameChars, QStringLiteral("_"));
    name.replace(edgeUnderscores, QString());
    return packageName.match(name).hasMatch() ? name : kFirebaseDefaultPackageName;
}

QString FirebaseProjectSetupHelper::readPackageName(const QString &projectName, const QString &projectRoot)
{
    static const QRegularExpression nameLine(QStringLiteral("^name:\\s*(.*?)\\s*$"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression packageName(QStringLiteral("^[a-z][a-z0-9_]*\\z"));
    const QString root = projectRoot.trimmed();
    if (!root.isEmpty()) {
        QFile pubspec(QDir(root).filePath(QStringLiteral("pubspec.yaml")));
        if (pubspec.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(pubspec.readAll());
            const QRegularExpressionMatch match = nameLine.match(text);
            if (match.hasMatch()) {
                QString value = match.captured(1);
                if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
                    && value.endsWith(value.at(0)))
                    value = value.mid(1, value.size() - 2);
                // A stored name is used only as it stands: rewriting it would
                // name a package the project does not have.
                return packageName.match(value).hasMatch() ? value : kFirebaseDefaultPackageName;
            }
        }
    }
    if (projectName.trimmed().isEmpty())
        return kFirebaseDefaultPackageName;
    return _sanitizePackageName(projectName);
}

QCoro::Task<bool> FirebaseProjectSetupHelper::isFirebaseConnected(QString projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        co_return false;
    try {
        QCoro::Task<std::optional<QVariantMap>> reading = CRUDFirestore::instance().getDocument(
            AppConstant::projectSubcollectionPath(id, QStringLiteral("FirebaseConfig")), QStringLiteral("config"));
        const std::optional<QVariantMap> config = co_await std::move(reading);
        const bool connected = config && config->value(QStringLiteral("isConnected")).toBool() &&
                               !config->value(QStringLiteral("firebaseProjectId")).toString().trimmed().isEmpty();
        co_return connected;
    } catch (...) {
        co_return false;
    }
}

} // namespace orvane
