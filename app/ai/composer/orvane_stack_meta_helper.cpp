/*
 * Turns a project type id and folder into a small metadata record, then turns that record into a
 * JSON file and into blocks of Markdown instructions for the agent. resolve fills the record;
 * write stores the bytes that fileContent produces; the overlay methods read the record's stack,
 * flavour and verify command and return text. They keep no state between calls apart from constant
 * texts built on first use. The stack value is the switch: one overlay wants "web", three others
 * refuse it, and the Firebase scope and Figma sections do not look at it. Tool names, file names
 * and markers inside the texts are plain strings that the compiler cannot check, so renaming one
 * elsewhere means editing it here too.
 */
#include "app/ai/composer/orvane_stack_meta_helper.h"

#include "app/ai/composer/ai_analyzer_helper.h"
#include "app/ai/markup/ai_project_stack_helper.h"
#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/path_confinement.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_type.h"
#include "app/toolchain/next_project_helper.h"

namespace orvane {

// Relative to the project root. write passes it to the confinement check together with the root,
// so it has to stay a relative path with forward slashes.
const QString OrvaneStackMetaHelper::kFileRelativePath = QStringLiteral(".orvane/stack-meta.json");

// Classifies in a fixed order: web first, then Flutter game, and everything left over counts as
// "flutter_app". A type that is neither web nor a game therefore lands in the app stack without
// any error.
OrvaneStackMetaModel OrvaneStackMetaHelper::resolve(const QString &projectRoot, const QString &projectTypeId)
{
    // From here on the id of the type that was found is used, not the argument, so the record, the
    // stack and the verify command all rest on the same id.
    const ProjectType &type = ProjectType::fromId(projectTypeId);
    // This test governs the flavour and the Next.js probe, while the stack name below comes from
    // isWebTypeId. A new web type has to satisfy both; otherwise the record would say "web"
    // without a flavour, or carry a flavour under a Flutter stack.
    const bool web = AiProjectStackHelper::isWebStack(type.id);
    OrvaneStackMetaModel meta;
    meta.projectTypeId = type.id;
    if (ProjectType::isWebTypeId(type.id))
        meta.stack = QStringLiteral("web");
    else if (type.isFlutterGame())
        meta.stack = QStringLiteral("flutter_game");
    else
        meta.stack = QStringLiteral("flutter_app");
    // The folder is probed only when the type is web, because && stops early. A Flutter project
    // that happens to contain Next.js files is thus still treated as Flutter.
    const bool next = web && NextProjectHelper::isNextProjectPath(projectRoot);
    // Gets the same probe result that sets the flavour below, so the command and the flavour
    // cannot describe two different kinds of site.
    meta.verifyCommand = AiAnalyzerHelper::verifyCommandFor(type.id, projectRoot, next);
    // For other stacks the flavour keeps the model's default. Readers should look at the stack
    // first and at the flavour only for "web".
    if (web)
        meta.webFlavor = next ? QStringLiteral("next") : QStringLiteral("static");
    return meta;
}

// Builds the bytes without touching the disk, so they can be compared with an existing file before
// deciding to write. The final line feed is part of the content and has to be included in such a
// comparison.
QByteArray OrvaneStackMetaHelper::fileContent(const OrvaneStackMetaModel &meta)
{
    return QByteArray::fromStdString(meta.toStableJson().dump()) + '\n';
}

// Both parameters are taken by value because a coroutine keeps its own copies in its frame;
// references could outlive the caller's objects. The body has no co_await, so the file work runs
// without yielding to the event loop. An exception is stored in the task and reaches the caller
// when the task is awaited, so a task that is dropped also drops the failure.
QCoro::Task<void> OrvaneStackMetaHelper::write(OrvaneStackMetaModel meta, QString projectRoot)
{
    // Normalised before the tests below, so the blank check, the virtual-root check and the
    // confinement check all see the same spelling of the root.
    const QString root = CloudWorkspaceHelper::posixPath(projectRoot);
    // No folder, nothing to write: a blank root must not fall back to the
    // current folder.
    if (root.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(root))
        co_return;
    // The check has to come before the write, and the write has to use the path returned here.
    // Joining root and file name again by hand would bypass the test for links and "..".
    const auto target = PathConfinement::resolveWriteTarget(root, kFileRelativePath);
    if (!target)
        throw OrvaneError(QStringLiteral("stack metadata would leave the project folder: ") + root);
    // Replaces the whole file with this record; nothing from an earlier version is merged in, so
    // fields that are not part of the model are lost.
    writeFileAtomically(*target, fileContent(meta));
}

// Builds the section from three parts of the record: the type id picks the label, the flavour
// picks the text in brackets, and the verify command is quoted in the first bullet. With type
// "web_scroll" and flavour "next" the heading reads "## Cinematic Web stack (Next.js (App
// Router))".
QString OrvaneStackMetaHelper::webStackAgentOverlay(const OrvaneStackMetaModel &meta)
{
    // A Flutter record yields the empty text, so a caller can append the result of each overlay
    // without testing the stack itself.
    if (meta.stack != QLatin1String("web"))
        return QString();
    // The id is looked up again because a record need not come from resolve; the comparisons below
    // then work on the id of a known type.
    const QString typeId = ProjectType::fromId(meta.projectTypeId).id;
    // The default label covers each web type other than the two tested below. A new web type is
    // announced as "Premium Static Web" until it gets its own branch.
    QString label = QStringLiteral("Premium Static Web");
    if (typeId == QLatin1String("web_basic"))
        label = QStringLiteral("Basic Static Web");
    else if (typeId == QLatin1String("web_scroll"))
        label = QStringLiteral("Cinematic Web");
    // Only the exact value "next" selects Next.js. An absent, empty or unexpected flavour falls
    // back to the static site wording.
    const QString flavour = meta.webFlavor == QStringLiteral("next") ? QStringLiteral("Next.js (App Router)")
                                                                    : QStringLiteral("static HTML/CSS/JS");
    // Assembled on each call because it contains the record's command. That command is inserted
    // unescaped between backticks, so it should be one line without backticks or the Markdown
    // around it breaks.
    const QString text = QStringLiteral("## ") + label + QStringLiteral(" stack (") + flavour + QStringLiteral(")\n")
        + QStringLiteral("- Verify with the `orvane_verify` custom tool: it takes no arguments and runs **`")
        + meta.verifyCommand
        + QStringLiteral("`**. It is not an MCP server: do not search MCP servers for verify, do not call the "
                         "verify bridge with curl and do not hardcode port 47822.\n"
                         "- Never run `npm install`, `npm ci` or `yarn install`: the IDE installs dependencies "
                         "when the site preview opens.\n"
                         "- A shell command that returned exit code 0 is finished: do not poll the terminal or "
                         "run it again.");
    return text.trimmed();
}

// The test excludes only "web", so both "flutter_app" and "flutter_game" get this section, and so
// does a record whose stack was left empty.
QString OrvaneStackMetaHelper::flutterWorkspaceSdkAgentOverlay(const OrvaneStackMetaModel &meta)
{
    if (meta.stack == QLatin1String("web"))
        return QString();
    // Built once and returned as a cheap shared copy. It must stay free of project values: a
    // static text that included the record would keep the first project's data for all later
    // calls.
    static const QString text = QStringLiteral(
        "## Flutter SDK on this workspace\n"
        "- Flutter is installed in this workspace (FLUTTER_ROOT, typically `/cache/flutter` or "
        "`/data/_orvane/flutter`). Never tell the user Flutter is missing and never stop the turn for it.\n"
        "- When `flutter` is not on the PATH of a shell, run `$FLUTTER_ROOT/bin/flutter` and "
        "`$FLUTTER_ROOT/bin/dart`.\n"
        "- The shell starts in this Flutter project (the folder of pubspec.yaml). Never change into "
        "`/data/_orvane/cursor_sidecar` or run `python3 tool/author_glb.py` from there.");
    return text;
}

// Speaks of "the bound project" without naming it. The name and id come from
// firebaseProjectScopeOverlay, so the two sections belong together in the instructions.
QString OrvaneStackMetaHelper::flutterFirebaseAgentOverlay(const OrvaneStackMetaModel &meta)
{
    // Returns before the static text is built, so a process that handles only web projects does
    // not construct it.
    if (meta.stack == QLatin1String("web"))
        return QString();
    // The pieces join into one string with nothing between them. A piece that breaks a sentence
    // needs its trailing space, and a bullet needs its line feed at the end; leaving one out glues
    // two words or two bullets together. The tool names, action names and denied tools are what
    // the agent matches on, so they must be spelled exactly as the tools are registered.
    static const QString text = QStringLiteral(
        "## Firebase & integrations (binding — Flutter)\n"
        "- The user is not a developer. The IDE runs Firebase setup by itself; the user only chooses a Google "
        "account, connects this app or picks a region in chat. Never send the user to the Firebase console, a "
        "terminal or the CLI.\n"
        "- When the user asks for Firebase work, or the task needs a backend, do it with the IDE's tools on the "
        "bound project only, then report the result in plain language.\n"
        "- The IDE opens Connect Firebase by itself when sign-in or linking is needed. When a data region is "
        "needed, ask in chat with an `orvane-question` block built from the options the tool returned: never a "
        "region dialog, never the US region unasked, never an invented location. After the answer the IDE "
        "continues in the same chat.\n"
        "- The official Firebase MCP server (`orvane-firebase`) is attached only when the app is linked; use it "
        "for reads, rules validation and documentation, on the bound project only.\n"
        "- Product tools: `orvane_configure_login` when implementing working sign-in (the user asked for "
        "accounts, or a live sign-in screen is the product). Skills never add login to override a different "
        "request. When the request is about what the running app shows and a leftover template sign-in is not "
        "the product, unhook the live route and keep the template files; a different request does not unhook "
        "sign-in. The tool takes no arguments, fully enables Firebase Authentication and writes local "
        "configuration for Android, iOS, macOS, web, Windows and Linux: never ask which providers. "
        "`orvane_firebase_storage_upload` puts files into Storage in one call, `orvane_firebase_services` "
        "creates other backends, and `orvane_firebase_deploy` runs after editing rules or configuration files.\n"
        "- Deploys are automatic, never asked for and never done with the CLI: after editing `firestore.rules`, "
        "`database.rules.json`, `storage.rules`, `remoteconfig.template.json` or `firestore.indexes.json`, call "
        "`orvane_firebase_deploy` with the matching action; after adding or editing anything under functions/, "
        "call it with `deployFunctions` in the same turn; a Firestore query that mixes where(), orderBy or array "
        "filters across fields first gets its composite index in `firestore.indexes.json`, deployed with "
        "`deployFirestoreRulesAndIndexes`; a query failing with \"requires an index\" (FAILED_PRECONDITION) gets "
        "the index added, deployed and retried, never the console link. These are technical steps, not choices: "
        "never ask about them with `orvane_ask`.\n"
        "- To put files into Firebase Storage, call `orvane_firebase_storage_upload` once with destFolder and "
        "localPaths (for example `assets/logo/app_icon.png`). When the tool answers needs_region or "
        "`orvaneQuestion`, emit that `orvane-question` block, or wait when the chat already shows it; after the "
        "answer the IDE applies the region and finishes creating and uploading. Never pick a region and never "
        "use gsutil, gcloud, the CLI's bucket creation or firebase_init. When the tool fails, retry it once with "
        "the same arguments. Never tell the user to reconnect Firebase, open Support or fix a domain-ownership "
        "or Search Console issue: the IDE creates the bucket.\n"
        "- Call `orvane_firebase_services` with services for other backends; when it returns region options, "
        "ask with an `orvane-question` block and never invent a region.\n"
        "- When backends are missing, call `orvane_firebase_services` with the needed services and ask for the "
        "region in chat; never ask the user to enable products in the Firebase console.\n"
        "- Never create Firestore, Realtime Database, Storage or Functions without the user confirming in chat, "
        "and never silently default a region.\n"
        "- The GitHub integration is \"Coming soon\": do not search MCP servers for GitHub, and leave the host's "
        "gh tool as it is.\n"
        "- Denied Firebase MCP tools, never to be called: firestore_delete_database, auth_update_user, "
        "messaging_send_message, firebase_logout, firebase_list_projects, firebase_create_project, "
        "firebase_init, firebase_get_project, firebase_get_environment, firebase_update_environment.\n"
        "- Brand colours, app title, description and icon are in the `orvane_project_meta` tool's brandIdentity "
        "and in the explorer file `.orvane/brand-identity.json`. Honour appTitle, appDescription, iconPath, "
        "palette, colorWorld and matchLogoColors. When generatedLogo is true the mark was made from this "
        "project's palette, so keep those colours. Never use the IDE product's own mark or its orange brand "
        "colours (#F26623, #F7951F, #FBB03A); when the current icon is the product's logo, replace it with a "
        "unique mark under `assets/logo/` derived from the Identity DNA and the brand palette. When the user "
        "asks for other colours, update the palette and set matchLogoColors to false. Never read other files "
        "under `.orvane/` (IDE staging), and do not read the JSON again when brandIdentity is already in the "
        "project meta.");
    return text;
}

// Takes the binding instead of the stack record and therefore does not filter out web projects;
// the caller decides whether the section applies. The result is not empty in either case: it names
// the bound project, or it explains how to work while the app is unlinked.
QString OrvaneStackMetaHelper::firebaseProjectScopeOverlay(const std::optional<IntegrationBindingModel> &binding)
{
    const QString heading = QStringLiteral("## Firebase project scope (binding — enforced)\n");
    // A missing binding and a binding whose id is blank both become the empty text here, so a
    // half-filled binding is handled as unlinked rather than producing a rule about a project
    // without an id.
    const QString resourceId = binding ? binding->resourceId.trimmed() : QString();
    if (!resourceId.isEmpty()) {
        // Dereferencing the binding is valid here, since a non-empty id can only have come from an
        // existing binding. The name is optional in its own right and may also be blank.
        const QString name = binding->resourceName ? binding->resourceName->trimmed() : QString();
        // With id "shop-1" and name "Shop" this gives the name followed by the id in brackets;
        // without a name only the id appears. The id is shown either way because names need not be
        // unique.
        const QString display = name.isEmpty() ? QStringLiteral("`") + resourceId + QStringLiteral("`")
                                                : name + QStringLiteral(" (`") + resourceId + QStringLiteral("`)");
        // Not static, unlike the unlinked text below: it contains the id and name of one project
        // and has to be built anew for each binding.
        const QString text = heading + QStringLiteral("- **Bound Firebase project:** ") + display
            + QStringLiteral(" is the only Firebase project you may read or change through the Firebase MCP "
                             "server and the IDE's Firebase tools for this app.\n"
                             "- The IDE sets FIREBASE_PROJECT to `")
            + resourceId
            + QStringLiteral("` on the MCP server: never call firebase_list_projects or switch projects.\n"
                             "- Never access, deploy to or summarise other Firebase projects of the same Google "
                             "account unless the user explicitly names a different project id or name in this "
                             "chat turn and asks for work on it.\n"
                             "- When local files (firebase_options.dart, .firebaserc) disagree with this project "
                             "id, Connect Firebase and this binding are authoritative.");
        return text.trimmed();
    }
    // The start and end markers and the prefix for switched-off lines are quoted literally,
    // including the space after the bar. They have to match the markers in the project's sources,
    // or the agent cannot recognise the blocks it must leave alone.
    static const QString unlinked = QStringLiteral(
        "- This app is not linked to Firebase yet. The IDE opens Connect Firebase when Firebase work is needed; "
        "the user only picks a Google account and confirms.\n"
        "- Until Connect Firebase finishes, the blocks between `// orvane:firebase-start` and "
        "`// orvane:firebase-end` stay line-commented with `// orvane:firebase-off | `. Never delete or "
        "uncomment them: Connect Firebase uncomments them after writing `lib/firebase_options.dart`.\n"
        "- The app boots to HomeView without Authentication, Remote Config or messaging until linked. After "
        "linking, FirstView may route signed-out users to SignInView only when the product has accounts; files "
        "in the repository are not a live sign-in screen.\n"
        "- Keep `remote/firebase/crud_*.dart`, ControllerAccount, ControllerConfig, `lib/view/sign_in_view.dart` "
        "and the pubspec dependencies under the `# FireBase` comment as inactive company stack, not dead code; "
        "keeping them does not mean the app boots to sign-in.\n"
        "- Do not use the Firebase MCP server or report live Firebase data until the app is linked.\n"
        "- Never touch other Firebase projects of the same Google account unless the user explicitly names one "
        "in this turn.");
    // Only the body is static. The heading is shared with the bound case, so the section keeps one
    // title whether or not the app is linked.
    return (heading + unlinked).trimmed();
}

// Has no parameter and no condition, so it returns the same section for web and Flutter projects
// and whether or not Figma is connected. The last bullet covers the unconnected case in words
// instead.
QString OrvaneStackMetaHelper::figmaAgentOverlay()
{
    static const QString text = QStringLiteral(
        "## Figma (official MCP)\n"
        "- The official Figma MCP server (`orvane-figma`) attaches when the user connected Figma in Settings → "
        "Integrations. Every Figma MCP tool is allowed: reading frames, screenshots, variables and Code Connect, "
        "and writing, creating and editing Figma files. Use them; never claim that only a screenshot import is "
        "possible.\n"
        "- When the user pastes a Figma or FigJam link or asks to match a design, call the Figma MCP server "
        "first, then build the interface in this project; never invent spacing, type or colours the Figma tools "
        "returned.\n"
        "- When the user asks to change the Figma file (comments, variants, new frames, Code Connect), use the "
        "Figma write tools in the same turn.\n"
        "- Never ask for a Figma personal access token, never tell the user to install a Figma desktop MCP "
        "plugin, never invent file keys.\n"
        "- When `orvane-figma` is not attached, tell the user in one sentence to use Connect Figma in Settings → "
        "Integrations.");
    return text;
}

// Applies to the Flutter stacks only. Its examples repeat tool and action names from the Firebase
// section, so a renamed tool has to be changed in both texts.
QString OrvaneStackMetaHelper::orvaneRezererIdeFeaturesOverlay(const OrvaneStackMetaModel &meta)
{
    if (meta.stack == QLatin1String("web"))
        return QString();
    // The blank line before the table and the row of dashes are what make Markdown read the rows
    // as a table. A row may span several string pieces but must have its line feed only at its
    // end.
    static const QString text = QStringLiteral(
        "## Orvane Vivodur IDE\n"
        "When the user asks about shipping, support, billing, or saving, name the toolbar button in one "
        "sentence.\n"
        "\n"
        "| Toolbar | When to mention |\n"
        "|---|---|\n"
        "| Firebase | Look at the linked project in the Firebase console in the browser; setup and deploy are "
        "driven from chat with `orvane_firebase_services` and `orvane_firebase_deploy` |\n"
        "| Publish | Shipping to the App Store and Play Store, shipping the backend, or the Orvane Marketplace |\n"
        "| Support | Account issues, billing and tokens, builder bugs: open Support for the project |\n"
        "| Save / cloud sync | Persist the workspace to the cloud with the project's Save and cloud sync "
        "controls |\n"
        "\n"
        "Examples: \"add login\" calls `orvane_configure_login` and copies the SignInView templates (Google "
        "everywhere, Apple only on iOS and macOS), never leaving a broken button; \"push my Firestore rules\" "
        "calls `orvane_firebase_deploy` with `deployFirestoreRules` after editing `firestore.rules`; shipping "
        "to the stores points to Publish; a complaint about a charge points to Support.");
    return text;
}

} // namespace orvane
