#include "app/toolchain/flutter_process_helper.h"

#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvane {
namespace {

FlutterProcessHelper::Seams &flutterSeams()
{
    static FlutterProcessHelper::Seams seams;
    return seams;
}

QString flutterSdkRoot(const QMap<QString, QString> &environment)
{
    const QString declared = environment.value(QStringLiteral("FLUTTER_ROOT")).trimmed();
    if (!declared.isEmpty() && QFileInfo(declared).isDir())
        return declared;
    const QString flutter = QStandardPaths::findExecutable(QStringLiteral("flutter"),
                                                           OrvaneShellEnvironmentHelper::augmentedSearchPath());
    if (flutter.isEmpty())
        return QString();
    // <sdk>/bin/flutter, possibly reached through a link on the search path.
    const QString real = QFileInfo(flutter).canonicalFilePath();
    return QFileInfo(real.isEmpty() ? flutter : real).dir().absoluteFilePath(QStringLiteral(".."));
}

} // namespace

QString FlutterProcessHelper::resolveDartPath()
{
    if (flutterSeams().resolveDartPath)
        return flutterSeams().resolveDartPath();
    const QString sdk = flutterSdkRoot(OrvaneShellEnvironmentHelper::augmentedShellEnvironment());
    if (!sdk.isEmpty()) {
        const QString dart = QDir::cleanPath(sdk + QStringLiteral("/bin/cache/dart-sdk/bin/dart"));
        if (QFileInfo(dart).isExecutable())
            return dart;
    }
    return QStringLiteral("dart");
}

QMap<QString, QString> FlutterProcessHelper::processEnvironment()
{
    if (flutterSeams().processEnvironment)
        return flutterSeams().processEnvironment();
    return OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
}

void FlutterProcessHelper::setSeams(Seams seams)
{
    flutterSeams() = std::move(seams);
}

} // namespace orvane
