/*
 * Repairs a Flutter project folder so that it has a web-safe storage helper and two smoke tests.
 * repairProject is the entry: it rewrites the helper through GetStorageScaffoldHelper where
 * needed, then writes a storage test and a widget test that import the project under the name
 * found by packageNameOf. Without such a name both tests are skipped, since their imports need it.
 * The report lists the written files relative to the folder.
 */
#include "app/toolchain/flutter_first_build_smoke_helper.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/toolchain/dart_package_name_helper.h"
#include "app/toolchain/get_storage_scaffold_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvane {

namespace {

// Throws when the file cannot be opened, so an existing but unreadable file stops the repair;
// packageNameOf treats an unreadable pubspec as having no name.
QString readSmokeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("cannot read ") + path);
    return QString::fromUtf8(file.readAll());
}

} // namespace

// One marker is enough, and case matters. repairProject overwrites a widget test for which this is
// true, so each marker added here widens what gets replaced.
bool FlutterFirstBuildSmokeHelper::isFlutterCreateDemoDart(const QString &text)
{
    return text.contains(QLatin1String("Flutter Demo Home Page")) || text.contains(QLatin1String("class MyHomePage")) ||
           text.contains(QLatin1String("colorScheme: .fromSeed"));
}

std::optional<QString> FlutterFirstBuildSmokeHelper::packageNameOf(const QString &folder)
{
    QFile pubspec(folder + QStringLiteral("/pubspec.yaml"));
    if (!pubspec.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The value has to start with a letter or underscore right after the blanks, so a quoted name
    // gives nullopt.
    static const QRegularExpression nameLine(QStringLiteral("^name:[ \\t]*([A-Za-z_][A-Za-z0-9_]*)"),
                                             QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = nameLine.match(QString::fromUtf8(pubspec.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    return DartPackageNameHelper::sanitize(match.captured(1));
}

QString FlutterFirstBuildSmokeHelper::storageTestSource(const QString &packageName)
{
    // The first test reads the theme before any init, so it has to stay ahead of the second, which
    // runs the init. The temporary folder keeps the test's storage apart from real data.
    return QStringLiteral("import 'dart:io';\n"
                          "\n"
                          "import 'package:flutter_test/flutter_test.dart';\n"
                          "import 'package:%1/locale/get_storage_helper.dart';\n"
                          "\n"
                          "void main() {\n"
                          "  TestWidgetsFlutterBinding.ensureInitialized();\n"
                          "\n"
                          "  test('getStorage is readable before init (no LateInitializationError)', () {\n"
                          "    expect(() => GetStorageHelper().getThemeMode(), returnsNormally);\n"
                          "  });\n"
                          "\n"
                          "  test('harness init persists theme', () async {\n"
                          "    final root = await Directory.systemTemp.createTemp('orvane_gs_');\n"
                          "    await GetStorageHelper().initForHarness(storageRoot: root.path);\n"
                          "    await GetStorageHelper().setThemeMode(themeMode: 'dark');\n"
                          "    expect(GetStorageHelper().getThemeMode(), 'dark');\n"
                          "  });\n"
                          "}\n")
        .arg(packageName);
}

QString FlutterFirstBuildSmokeHelper::widgetTestSource(const QString &packageName)
{
    // arg() fills both %1 places with the same name; any other % followed by a digit in this text
    // would be taken as a marker too. The generated test needs a main.dart whose MyApp has a const
    // constructor and shows exactly one MaterialApp.
    return QStringLiteral("import 'dart:io';\n"
                          "\n"
                          "import 'package:flutter/material.dart';\n"
                          "import 'package:flutter_test/flutter_test.dart';\n"
                          "import 'package:%1/locale/get_storage_helper.dart';\n"
                          "import 'package:%1/main.dart';\n"
                          "\n"
                          "void main() {\n"
                          "  TestWidgetsFlutterBinding.ensureInitialized();\n"
                          "\n"
                          "  setUpAll(() async {\n"
                          "    final root = await Directory.systemTemp.createTemp('orvane_gs_');\n"
                          "    await GetStorageHelper().initForHarness(storageRoot: root.path);\n"
                          "  });\n"
                          "\n"
                          "  testWidgets('app boots MaterialApp after storage init', (tester) async {\n"
                          "    await tester.pumpWidget(const MyApp());\n"
                          "    expect(find.byType(MaterialApp), findsOneWidget);\n"
                          "    expect(tester.takeException(), isNull);\n"
                          "  });\n"
                          "}\n")
        .arg(packageName);
}

// There is no co_await inside, so the file work runs to its end within the call; an exception is
// kept in the task until it is awaited.
QCoro::Task<FlutterFirstBuildSmokeReport> FlutterFirstBuildSmokeHelper::repairProject(QString folder)
{
    const QString root = QDir::fromNativeSeparators(folder);
    FlutterFirstBuildSmokeReport report;
    const std::optional<QString> package = packageNameOf(root);
    const QString storage = QStringLiteral("lib/locale/get_storage_helper.dart");
    // A missing helper is not created; only an existing one is rewritten.
    if (QFileInfo::exists(root + QLatin1Char('/') + storage)) {
        const QString text = readSmokeFile(root + QLatin1Char('/') + storage);
        if (GetStorageScaffoldHelper::isWebUnsafe(text)) {
            writeFileAtomically(root + QLatin1Char('/') + storage, GetStorageScaffoldHelper::rewriteWebSafe(text).toUtf8());
            report.changedFiles.append(storage);
        }
    }
    if (package) {
        const QString storageTest = QStringLiteral("test/get_storage_helper_test.dart");
        if (!QFileInfo::exists(root + QLatin1Char('/') + storageTest)) {
            writeFileAtomically(root + QLatin1Char('/') + storageTest, storageTestSource(*package).toUtf8());
            report.changedFiles.append(storageTest);
        }
        const QString widgetTest = QStringLiteral("test/widget_test.dart");
        const QString widgetPath = root + QLatin1Char('/') + widgetTest;
        // Existence is tested first because readSmokeFile throws on a missing file. The text
        // written below contains none of the markers, so a second run leaves it alone.
        if (!QFileInfo::exists(widgetPath) || isFlutterCreateDemoDart(readSmokeFile(widgetPath))) {
            writeFileAtomically(widgetPath, widgetTestSource(*package).toUtf8());
            report.changedFiles.append(widgetTest);
        }
    }
    co_return report;
}

} // namespace orvane
