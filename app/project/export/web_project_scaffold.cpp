/*
 * Builds the starter files of a Next.js site in memory and seeds new workspaces with them. The
 * fixed texts come from local functions, while the manifest, the layout and the README take in the
 * project name; files() gathers them into one list of relative paths and contents.
 * writeIntoWorkspace first settles the project type: a Flutter type goes to the template helper, a
 * web type gets the list written file by file, and anything else is left untouched. The generated
 * files depend on each other by path and name, so renaming one means changing its importers as
 * well. No state is kept between calls.
 */
#include "app/project/export/web_project_scaffold.h"

#include "app/ai/composer/ai_project_readme_helper.h"
#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/ordered_json.h"
#include "app/core/path_confinement.h"
#include "app/platform/app_constant.h"
#include "app/platform/project_type.h"
#include "app/toolchain/dart_package_name_helper.h"
#include "app/toolchain/flutter_project_template_helper.h"
#include "app/workspace/embedded_workspace_git.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvane {
namespace {

// The README is generated for this type id whichever web type the workspace has, because files()
// receives only the project name.
const char *const kScaffoldTypeId = "web_premium";

// With output set to "export", "next build" writes a static site into out/, which the generated
// .gitignore excludes. Features that need a running Next.js server are not available to such a
// site.
QByteArray scaffoldNextConfig()
{
    return QByteArrayLiteral("import type { NextConfig } from \"next\";\n"
                             "\n"
                             "const nextConfig: NextConfig = {\n"
                             "  output: \"export\",\n"
                             "  reactStrictMode: true,\n"
                             "  // Keep Simulator free of Next's corner error/route badge.\n"
                             "  devIndicators: false,\n"
                             "};\n"
                             "\n"
                             "export default nextConfig;\n");
}

// Next.js maintains this file itself. Supplying it up front gives the editor and the type checker
// the framework's types before the first run; tsconfigJson() names it in "include".
QByteArray scaffoldNextEnv()
{
    return QByteArrayLiteral("/// <reference types=\"next\" />\n"
                             "/// <reference types=\"next/image-types/global\" />\n");
}

QByteArray scaffoldGitignore()
{
    return QByteArrayLiteral("# dependencies\n"
                             "node_modules/\n"
                             ".pnp\n"
                             ".pnp.js\n"
                             "\n"
                             "# next\n"
                             ".next/\n"
                             "out/\n"
                             "\n"
                             "# debug / env\n"
                             "npm-debug.log*\n"
                             "yarn-debug.log*\n"
                             "yarn-error.log*\n"
                             ".env*.local\n"
                             "\n"
                             "# misc\n"
                             ".DS_Store\n"
                             "*.pem\n"
                             "\n"
                             "# orvane (local IDE metadata \xE2\x80\x94 contains a per-session bridge token)\n"
                             ".orvane/*\n"
                             "!.orvane/brand-identity.json\n");
}

// The data-orvane-blank-canvas attribute is what the stylesheet from scaffoldGlobalsCss() selects
// to give the empty page its full height and white background; change the name in both places.
QByteArray scaffoldHomePage()
{
    return QByteArrayLiteral("export default function HomePage() {\n"
                             "  return <main id=\"main\" data-orvane-blank-canvas />;\n"
                             "}\n");
}

// The page colours are custom properties on :root that body reads, so a design can replace them in
// one place. The blank-canvas rule sets white directly and does not follow --color-bg.
QByteArray scaffoldGlobalsCss()
{
    return QByteArrayLiteral("/* Blank canvas \xE2\x80\x94 AI locks design-family + tokens when designing */\n"
                             ":root {\n"
                             "  --color-bg: #ffffff;\n"
                             "  --color-text: #111111;\n"
                             "}\n"
                             "\n"
                             "*,\n"
                             "*::before,\n"
                             "*::after {\n"
                             "  box-sizing: border-box;\n"
                             "}\n"
                             "\n"
                             "html,\n"
                             "body {\n"
                             "  margin: 0;\n"
                             "  min-height: 100%;\n"
                             "}\n"
                             "\n"
                             "body {\n"
                             "  min-height: 100vh;\n"
                             "  background: var(--color-bg);\n"
                             "  color: var(--color-text);\n"
                             "}\n"
                             "\n"
                             "main[data-orvane-blank-canvas] {\n"
                             "  min-height: 100vh;\n"
                             "  background: #ffffff;\n"
                             "}\n"
                             "\n"
                             "@media (prefers-reduced-motion: reduce) {\n"
                             "  html {\n"
                             "    scroll-behavior: auto;\n"
                             "  }\n"
                             "}\n");
}

// Starts the motion library in the browser once the page has mounted; 'use client' is required
// because effects do not run in server components. The empty dependency list keeps re-renders from
// starting it again, and a returned cleanup function is handed to React for the unmount. The
// import fixes two names: the file lib/motion.ts and its export initOrvaneMotion.
QByteArray scaffoldMotionRoot()
{
    return QByteArrayLiteral("'use client';\n"
                             "\n"
                             "import { useEffect, type ReactNode } from \"react\";\n"
                             "import { initOrvaneMotion } from \"@/lib/motion\";\n"
                             "\n"
                             "export default function MotionRoot({ children }: { children: ReactNode }) {\n"
                             "  useEffect(() => {\n"
                             "    const cleanup = initOrvaneMotion({ intensity: \"cinematic\" });\n"
                             "    return typeof cleanup === \"function\" ? cleanup : undefined;\n"
                             "  }, []);\n"
                             "  return <>{children}</>;\n"
                             "}\n");
}

} // namespace

// Worked example: "My App (2)" becomes "my app (2)", then "my-app-2-", and the trim leaves
// "my-app-2". Letters outside a-z count as separators, so a name written wholly in another script
// reduces to "-", then to nothing, and takes the fallback.
QString WebProjectScaffold::packageName(const QString &projectName)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString name = projectName.toLower().replace(others, QStringLiteral("-"));
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("orvane-web") : name;
}

QString WebProjectScaffold::typeScriptStringLiteral(const QString &text)
{
    // JSON's string form is a valid literal; "<" is escaped as well so that
    // no "</" or "<!--" ever stands in the source, and the two line
    // separators that older parsers refuse inside strings are escaped too.
    QString literal = QString::fromStdString(Json(text.toStdString()).dump());
    literal.replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
    literal.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    literal.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return literal;
}

// Assembles the manifest as a JSON tree, so quoting is left to the serializer. The scripts call
// the "next" command that the dependency of the same name installs.
QByteArray WebProjectScaffold::packageJson(const QString &projectName)
{
    Json manifest = Json::object();
    manifest["name"] = packageName(projectName).toStdString();
    // npm refuses to publish a package marked private.
    manifest["private"] = true;
    manifest["scripts"] = Json::object();
    manifest["scripts"]["dev"] = "next dev";
    manifest["scripts"]["build"] = "next build";
    manifest["scripts"]["start"] = "next start";
    manifest["scripts"]["lint"] = "next lint";
    manifest["dependencies"] = Json::object();
    manifest["dependencies"]["gsap"] = "^3.12.5";
    // The caret accepts later releases of the same major version; the base version comes from the
    // shared constant, so it is changed there and not here.
    manifest["dependencies"]["next"] = (QStringLiteral("^") + AppConstant::webExportFrameworkVersion).toStdString();
    // react and react-dom must resolve to the same version at run time, so these two ranges are to
    // be raised together, with their type packages below.
    manifest["dependencies"]["react"] = "^19.0.0";
    manifest["dependencies"]["react-dom"] = "^19.0.0";
    manifest["devDependencies"] = Json::object();
    manifest["devDependencies"]["@types/node"] = "^22.10.0";
    manifest["devDependencies"]["@types/react"] = "^19.0.0";
    manifest["devDependencies"]["@types/react-dom"] = "^19.0.0";
    manifest["devDependencies"]["typescript"] = "^5.7.0";
    return QByteArray::fromStdString(manifest.dump(2)) + '\n';
}

// TypeScript serves only as a checker here: "noEmit" stops it from writing output, "jsx" is left
// as "preserve", and Next.js does the actual compiling.
QByteArray WebProjectScaffold::tsconfigJson()
{
    Json options = Json::object();
    options["target"] = "ES2017";
    options["lib"] = Json::array({"dom", "dom.iterable", "esnext"});
    options["allowJs"] = true;
    options["skipLibCheck"] = true;
    options["strict"] = true;
    options["noEmit"] = true;
    options["esModuleInterop"] = true;
    options["module"] = "esnext";
    options["moduleResolution"] = "bundler";
    options["resolveJsonModule"] = true;
    options["isolatedModules"] = true;
    options["jsx"] = "preserve";
    options["incremental"] = true;
    Json plugin = Json::object();
    plugin["name"] = "next";
    options["plugins"] = Json::array({plugin});
    options["paths"] = Json::object();
    // Maps "@/" to the directory of the tsconfig: "@/components/MotionRoot" in the layout resolves
    // to components/MotionRoot.tsx, and "@/lib/motion" to lib/motion.ts. Both generated imports
    // break without this entry.
    options["paths"]["@/*"] = Json::array({"./*"});
    Json config = Json::object();
    config["compilerOptions"] = options;
    // The .next/types entry covers the route types that Next.js generates during a build or a dev
    // run.
    config["include"] = Json::array({"next-env.d.ts", "**/*.ts", "**/*.tsx", ".next/types/**/*.ts"});
    config["exclude"] = Json::array({"node_modules"});
    return QByteArray::fromStdString(config.dump(2)) + '\n';
}

// The title has no quotes around %1 because the inserted literal brings its own. A single arg()
// call fills the template, so a project name that itself contains "%1" is not expanded a second
// time.
QByteArray WebProjectScaffold::layoutTsx(const QString &projectName)
{
    const QString text = QStringLiteral("import type { Metadata } from \"next\";\n"
                                        "import MotionRoot from \"@/components/MotionRoot\";\n"
                                        "import \"./globals.css\";\n"
                                        "\n"
                                        "export const metadata: Metadata = {\n"
                                        "  title: %1,\n"
                                        "  description: \"\",\n"
                                        "};\n"
                                        "\n"
                                        "export default function RootLayout({\n"
                                        "  children,\n"
                                        "}: Readonly<{\n"
                                        "  children: React.ReactNode;\n"
                                        "}>) {\n"
                                        "  return (\n"
                                        "    <html lang=\"en\">\n"
                                        "      <body>\n"
                                        "        <MotionRoot>{children}</MotionRoot>\n"
                                        "      </body>\n"
                                        "    </html>\n"
                                        "  );\n"
                                        "}\n")
                             .arg(typeScriptStringLiteral(projectName));
    return text.toUtf8();
}

// The result is empty when the resource cannot be opened; no error is raised, and files() takes
// the content as it comes.
QByteArray WebProjectScaffold::motionLibrary()
{
    QFile resource(QStringLiteral(":/assets/templates/web/motion.ts"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}

// Paths are relative to the project folder and use forward slashes; the writer resolves them. The
// .gitkeep file is empty on purpose: git records no empty directories, so it is what keeps
// public/images in a commit.
QList<WebProjectScaffold::File> WebProjectScaffold::files(const QString &projectName)
{
    const QString typeId = QString::fromLatin1(kScaffoldTypeId);
    return {
        {QStringLiteral("package.json"), packageJson(projectName)},
        {QStringLiteral("next.config.ts"), scaffoldNextConfig()},
        {QStringLiteral("tsconfig.json"), tsconfigJson()},
        {QStringLiteral("next-env.d.ts"), scaffoldNextEnv()},
        {QStringLiteral(".gitignore"), scaffoldGitignore()},
        {QStringLiteral("app/layout.tsx"), layoutTsx(projectName)},
        {QStringLiteral("app/page.tsx"), scaffoldHomePage()},
        {QStringLiteral("app/globals.css"), scaffoldGlobalsCss()},
        {QStringLiteral("components/MotionRoot.tsx"), scaffoldMotionRoot()},
        {QStringLiteral("lib/motion.ts"), motionLibrary()},
        {QStringLiteral("public/robots.txt"), QByteArrayLiteral("User-agent: *\nAllow: /\n")},
        {QStringLiteral("public/images/.gitkeep"), QByteArray()},
        {QStringLiteral("README.md"), AiProjectReadmeHelper::scaffoldContent(projectName, typeId).toUtf8()},
    };
}

// The parameters are values because a coroutine can outlive the caller's arguments once it
// suspends. Failures while writing are logged, not thrown, so the workspace may end up with only
// part of the files.
QCoro::Task<void> WebProjectScaffold::writeIntoWorkspace(QString folder, QString typeId, QString projectName)
{
    // An unknown or missing type is an app project, as everywhere else.
    if (const ProjectType &type = ProjectType::fromId(typeId); type.isFlutter) {
        // The bootstrap logs the files it skips; anything else it throws
        // must not fail the seed of a workspace that now exists.
        try {
            // Passes type.id and not typeId, so an unknown id reaches the bootstrap as the type it
            // was resolved to.
            QCoro::Task<int> bootstrap = FlutterProjectTemplateHelper::materializeBootstrap(
                DartPackageNameHelper::fromProjectName(projectName), folder, type.id);
            co_await std::move(bootstrap);
        } catch (...) {
            log(QStringLiteral("WebProjectScaffold: could not write the starter files — ") +
                errorText(std::current_exception()));
        }
        co_return;
    }
    // Leaves types that are neither Flutter nor web with no starter files.
    if (!ProjectType::isWebTypeId(typeId))
        co_return;
    const QList<File> scaffold = files(projectName);
    for (const File &file : scaffold) {
        // An empty target means the path was refused for this folder, and only that file is
        // skipped. The existence test makes a second run harmless to edits: if package.json is
        // already there, it stays and the other missing files are still added.
        const std::optional<QString> target = PathConfinement::resolveWriteTarget(folder, file.path);
        if (!target || QFileInfo::exists(*target))
            continue;
        // The try block sits inside the loop so that one failed write does not keep the later
        // files from being written.
        try {
            writeFileAtomically(*target, file.content);
        } catch (...) {
            log(QStringLiteral("WebProjectScaffold: could not write ") + file.path + QStringLiteral(" — ") +
                errorText(std::current_exception()));
        }
    }
}

// Passes on only the function's address; nothing is written here.
void WebProjectScaffold::installEmbeddedSeed()
{
    EmbeddedWorkspaceGit::setSeedWriter(&WebProjectScaffold::writeIntoWorkspace);
}

} // namespace orvane
