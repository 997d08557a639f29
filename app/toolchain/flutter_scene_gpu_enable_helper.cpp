#include "app/toolchain/flutter_scene_gpu_enable_helper.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/project_type.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace orvane {

namespace {

const QString kGpuPrefix = QStringLiteral("FlutterSceneGpuEnableHelper: ");

// Reads the file when it exists, lets `edit` change it, writes it back when
// it changed. File errors reach the caller.
void editGpuFile(const QString &path, const std::function<QString(const QString &)> &edit)
{
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("cannot read ") + path);
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    const QString edited = edit(text);
    if (edited != text)
        writeFileAtomically(path, edited.toUtf8());
}

QString insertAfterFirst(const QString &text, const QString &statement, const QString &line)
{
    const qsizetype at = text.indexOf(statement);
    return QString(text).insert(at + statement.size(), QLatin1Char('\n') + line);
}

} // namespace

QCoro::Task<void> FlutterSceneGpuEnableHelper::applyIfNeeded(QString folder, QString typeId)
{
    if (ProjectType::fromId(typeId).id != QLatin1String("flutter_game_3d"))
        co_return;
    co_await apply(folder);
}

QCoro::Task<void> FlutterSceneGpuEnableHelper::apply(QString folder)
{
    const QString root = QDir::fromNativeSeparators(folder);
    for (const QString &plist : {QStringLiteral("/ios/Runner/Info.plist"), QStringLiteral("/macos/Runner/Info.plist")}) {
        const QString path = root + plist;
        editGpuFile(path, [&path](const QString &text) {
            if (text.contains(QLatin1String("FLTEnableFlutterGPU")))
                return text;
            const qsizetype close = text.indexOf(QStringLiteral("</dict>"));
            if (close < 0) {
                log(kGpuPrefix + QStringLiteral("no </dict> in ") + path);
                return text;
            }
            return QString(text).insert(close, QStringLiteral("\t<key>FLTEnableFlutterGPU</key>\n\t<true/>\n"));
        });
    }
    const QString manifest = root + QStringLiteral("/android/app/src/main/AndroidManifest.xml");
    editGpuFile(manifest, [&manifest](const QString &text) {
        if (text.contains(QLatin1String("io.flutter.embedding.android.EnableFlutterGPU")))
            return text;
        static const QRegularExpression application(QStringLiteral("<application\\b[^>]*>"));
        const QRegularExpressionMatch match = application.match(text);
        if (!match.hasMatch()) {
            log(kGpuPrefix + QStringLiteral("no <application> in ") + manifest);
            return text;
        }
        return QString(text).insert(match.capturedEnd(),
                                    QStringLiteral("\n        <meta-data\n"
                                                   "            android:name=\"io.flutter.embedding.android.EnableFlutterGPU\"\n"
                                                   "            android:value=\"true\" />\n"));
    });
    editGpuFile(root + QStringLiteral("/windows/runner/main.cpp"), [](const QString &text) {
        const QString statement = QStringLiteral("flutter::DartProject project(L\"data\");");
        if (text.contains(QLatin1String("set_enable_flutter_gpu")) || !text.contains(statement))
            return text;
        return insertAfterFirst(text, statement, QStringLiteral("  project.set_enable_flutter_gpu(true);"));
    });
    editGpuFile(root + QStringLiteral("/linux/runner/my_application.cc"), [](const QString &text) {
        const QString statement = QStringLiteral("g_autoptr(FlDartProject) project = fl_dart_project_new();");
        if (text.contains(QLatin1String("fl_dart_project_set_enable_flutter_gpu")) || !text.contains(statement))
            return text;
        return insertAfterFirst(text, statement, QStringLiteral("  fl_dart_project_set_enable_flutter_gpu(project, TRUE);"));
    });
    co_return;
}

} // namespace orvane
