/*
 * Builds a Markdown README from a project's name, type and package and puts it on disk.
 * ensureOnDisk does the file work: it resolves the target, asks shouldReplaceExisting about a file
 * already there and writes the text in one atomic step. scaffoldContent assembles the text from
 * blocks, with the type-dependent wording taken from productLabel and stackBullets, and can be
 * called without writing anything. A type that is not Flutter is described as a Next.js website.
 */
#include "app/ai/composer/ai_project_readme_helper.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/path_confinement.h"
#include "app/platform/project_type.h"
#include "app/platform/cloud_workspace_helper.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace orvane {

// Nothing is awaited on the way, so reading and writing block the calling thread, and an exception
// reaches the caller through the returned task.
QCoro::Task<bool> AiProjectReadmeHelper::ensureOnDisk(QString packageName, QString projectName, QString projectRoot,
                                                      QString projectTypeId)
{
    // Backslashes become slashes first, so the cloud root test and the path resolution both see
    // one form of a Windows path.
    const QString root = projectRoot.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (root.isEmpty())
        co_return false;
    // A cloud root is never passed to resolveWriteTarget; it yields nullopt and shares the exit
    // below with a target that was refused.
    const auto target = CloudWorkspaceHelper::isVirtualRoot(root)
        ? std::nullopt
        : PathConfinement::resolveWriteTarget(root, QStringLiteral("README.md"));
    if (!target)
        co_return false;
    if (QFileInfo::exists(*target)) {
        QFile existing(*target);
        // Throws instead of returning false, because false means there was nothing to do, while an
        // unreadable file may hold the user's own text and must not be overwritten unseen.
        if (!existing.open(QIODevice::ReadOnly))
            throw OrvaneError(QStringLiteral("cannot read ") + *target + QStringLiteral(": ") + existing.errorString());
        if (!shouldReplaceExisting(QString::fromUtf8(existing.readAll())))
            co_return false;
    }
    writeFileAtomically(*target, scaffoldContent(projectName, projectTypeId, packageName).toUtf8());
    co_return true;
}

bool AiProjectReadmeHelper::shouldReplaceExisting(const QString &text)
{
    // The markers of the stock readme a freshly created Flutter project has.
    const QString trimmed = text.trimmed();
    // One marker anywhere in the text is enough, with matching case, and a blank file counts as
    // stock. "# Demo" followed by "A new Flutter project." gives true; "# Demo" followed by "My
    // notes" gives false.
    return trimmed.isEmpty() || trimmed.contains(QLatin1String("A new Flutter project"))
        || trimmed.contains(QLatin1String("Flutter getting started"))
        || trimmed.contains(QLatin1String("docs.flutter.dev/get-started/"));
}

QString AiProjectReadmeHelper::productLabel(const QString &projectTypeId)
{
    const ProjectType &type = ProjectType::fromId(projectTypeId);
    // The tests run from narrow to broad, so a type that meets several of them gets the most
    // specific label; a 3D game must be caught before the general game test calls it 2D.
    if (type.id == QLatin1String("flutter_game_3d"))
        return QStringLiteral("Flutter 3D game");
    if (type.isFlutterGame())
        return QStringLiteral("Flutter 2D game");
    if (type.isFlutter)
        return QStringLiteral("Flutter app");
    if (type.id == QLatin1String("web_scroll"))
        return QStringLiteral("cinematic scroll-world website");
    if (type.id == QLatin1String("web_basic"))
        return QStringLiteral("marketing website");
    // The default for the remaining types, so a new website type gets this label until it has a
    // test of its own above.
    return QStringLiteral("premium marketing website");
}

QString AiProjectReadmeHelper::stackBullets(const QString &projectTypeId, const QString &packageName)
{
    const ProjectType &type = ProjectType::fromId(projectTypeId);
    if (type.isFlutter) {
        QString dart = QStringLiteral("- Flutter (Dart)");
        // The package name appears only in the Flutter stack; the website branch below ignores it.
        if (!packageName.trimmed().isEmpty())
            dart += QStringLiteral(" — package `") + packageName.trimmed() + QStringLiteral("`");
        return dart + QStringLiteral("\n- Firebase (Auth, Firestore, Remote Config — when configured)");
    }
    // Shared by both website stacks and ends in a line break, so that the motion bullet appended
    // to it starts its own line.
    const QString next = QStringLiteral("- Next.js (App Router) + React + TypeScript\n");
    if (type.id == QLatin1String("web_scroll"))
        return next + QStringLiteral("- GSAP (overlay chrome) + scroll-scrub engine (`public/js/scrub-engine.js`)");
    return next + QStringLiteral("- GSAP motion (`lib/motion.ts`, `components/MotionRoot.tsx`)");
}

QString AiProjectReadmeHelper::scaffoldContent(const QString &projectName, const QString &projectTypeId,
                                               const QString &packageName)
{
    const bool flutter = ProjectType::fromId(projectTypeId).isFlutter;
    // A blank name would leave an empty heading, so "Project" stands in for it; " Shop " becomes
    // "# Shop".
    const QString name = projectName.trimmed().isEmpty() ? QStringLiteral("Project") : projectName.trimmed();
    QStringList blocks;
    // Each block is one section without a line break at its end, and the order of the blocks is
    // the order in the README. The join at the end supplies the blank line between them.
    blocks << QStringLiteral("# ") + name;
    blocks << QStringLiteral("A ") + productLabel(projectTypeId) + QStringLiteral(" built with Orvane Vivodur.");
    blocks << QStringLiteral("## Overview\n\n_Describe what this project does, who it is for, and the main user flows._");
    blocks << QStringLiteral("## Tech stack\n\n") + stackBullets(projectTypeId, packageName);
    // The project kind is chosen here and again for the scripts table; the Features and
    // Configuration blocks in between are the same for both kinds.
    if (flutter) {
        blocks << QStringLiteral("## Getting started\n\n"
                                 "### Prerequisites\n\n"
                                 "- Flutter SDK (stable channel)\n"
                                 "- Xcode / Android Studio for device targets\n\n"
                                 "### Run locally\n\n"
                                 "```bash\nflutter pub get\nflutter run\n```");
        blocks << QStringLiteral("## Project structure\n\n"
                                 "```\n"
                                 "lib/\n"
                                 "  controller/   # State controllers and their providers\n"
                                 "  model/        # Data shapes\n"
                                 "  view/         # Screens\n"
                                 "  widgets/      # Reusable UI\n"
                                 "  remote/       # Firebase / API I/O\n"
                                 "  utils/        # Helpers, theme, constants\n"
                                 "test/           # Widget & unit tests\n"
                                 "```");
    } else {
        blocks << QStringLiteral("## Getting started\n\n"
                                 "### Prerequisites\n\n"
                                 "- Node.js 20+\n\n"
                                 "### Run locally\n\n"
                                 "```bash\nnpm install\nnpm run dev\n```\n\n"
                                 "Production build:\n\n"
                                 "```bash\nnpm run build\n```");
        blocks << QStringLiteral("## Project structure\n\n"
                                 "```\n"
                                 "app/          # Next.js routes + layout\n"
                                 "components/   # React UI\n"
                                 "lib/          # Motion + shared TS utilities\n"
                                 "public/       # Static assets\n"
                                 "docs/         # Plans, diagrams, analytics (optional)\n"
                                 "```");
    }
    blocks << QStringLiteral("## Features\n\n- _List shipped features here — update as you build._");
    blocks << QStringLiteral("## Configuration\n\n"
                             "- Copy `.env.example` to `.env.local` when environment variables are added.\n"
                             "- For Firebase projects, configure the platform files locally (`firebase_options.dart`, "
                             "`google-services.json`, `GoogleService-Info.plist`).");
    if (flutter) {
        // These commands repeat those of the Getting started block for the same kind, so a changed
        // command has to be changed in both places.
        blocks << QStringLiteral("## Scripts\n\n"
                                 "| Command | Purpose |\n"
                                 "|---|---|\n"
                                 "| `flutter pub get` | Install dependencies |\n"
                                 "| `flutter run` | Run on connected device / simulator |\n"
                                 "| `dart analyze` | Static analysis |\n"
                                 "| `flutter test` | Unit & widget tests |");
    } else {
        blocks << QStringLiteral("## Scripts\n\n"
                                 "| Command | Purpose |\n"
                                 "|---|---|\n"
                                 "| `npm install` | Install dependencies |\n"
                                 "| `npm run dev` | Local dev server |\n"
                                 "| `npm run build` | Production build |\n"
                                 "| `npm run lint` | Lint (when configured) |");
    }
    // The rule needs the blank line that the join puts before it; directly under a line of text,
    // Markdown would read the dashes as a heading underline.
    blocks << QStringLiteral("---\n\n_This README is maintained automatically as the project evolves._");
    // Adds the single line break that ends the file.
    return blocks.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

} // namespace orvane
