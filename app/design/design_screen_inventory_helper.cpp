/*
 * Builds a sorted list of a project's screens from file paths alone, without opening the files.
 * fromPaths normalizes each path, drops repeats and skipped folders, and lets the web or Flutter
 * recognizer accept or refuse it. A recognizer derives the title from the file name and the kind
 * from the title, so a title change can also move a screen in the order. matching normalizes its
 * path the same way, which is what makes it comparable with the stored ones.
 */
#include "app/design/design_screen_inventory_helper.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace orvane {

namespace {

// Keywords must be lower case, because they are looked up in a lower-cased title.
struct DesignKindKeywords {
    DesignScreenKind kind;
    QStringList keywords;
};

// Tested in this order: "player profile" is a settings screen, not a play one.
const QList<DesignKindKeywords> &designKindKeywordGroups()
{
    static const QList<DesignKindKeywords> groups = {
        {DesignScreenKind::splash, {"launch", "first", "splash", "boot"}},
        {DesignScreenKind::auth, {"sign in", "signin", "login", "auth", "register"}},
        {DesignScreenKind::hub, {"menu", "hub", "lobby"}},
        {DesignScreenKind::home, {"home", "dashboard"}},
        {DesignScreenKind::settings, {"setting", "account", "profile", "prefer"}},
        {DesignScreenKind::play, {"play", "game", "hud", "arena"}},
        {DesignScreenKind::list, {"list", "inbox", "feed", "history", "chat"}},
        {DesignScreenKind::page, {"page", "about", "pricing", "landing"}},
    };
    return groups;
}

// The list opens with the screens a user meets first.
int designKindRank(DesignScreenKind kind) { return int(kind); }

// Without a slash lastIndexOf gives -1, so mid starts at 0 and returns the whole name.
QString designFileName(const QString &relative) { return relative.mid(relative.lastIndexOf(QLatin1Char('/')) + 1); }

std::optional<DesignScreenModel> designFlutterView(const QString &relative)
{
    const QString lower = relative.toLower();
    if (!lower.endsWith(QLatin1String("_view.dart")))
        return std::nullopt;
    // The second test accepts a lib/view/ folder deeper in the path, as in
    // lib/a/lib/view/home_view.dart.
    if (!lower.startsWith(QLatin1String("lib/view/")) && !lower.contains(QLatin1String("/lib/view/")))
        return std::nullopt;
    QString stem = designFileName(relative);
    if (stem.compare(QLatin1String("main_view.dart"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    if (stem.endsWith(QLatin1String(".dart"), Qt::CaseInsensitive))
        stem.chop(5);
    // Both endings are five characters long: settings_view.dart becomes settings_view, then
    // settings.
    if (stem.endsWith(QLatin1String("_view")))
        stem.chop(5);
    const QString title = DesignScreenInventoryHelper::titleFromStem(stem);
    return DesignScreenModel{relative, title, DesignScreenInventoryHelper::kindFromTitle(title)};
}

std::optional<DesignScreenModel> designWebPage(const QString &relative)
{
    const QString lower = relative.toLower();
    if (!lower.endsWith(QLatin1String(".html")))
        return std::nullopt;
    // Relative paths carry no leading slash, so a top-level folder needs the startsWith tests.
    if (lower.contains(QLatin1String("/components/")) || lower.contains(QLatin1String("/partials/")) ||
        lower.startsWith(QLatin1String("components/")) || lower.startsWith(QLatin1String("partials/")))
        return std::nullopt;
    QString stem = designFileName(relative);
    stem.chop(5);
    // An index page in any folder is titled Home, which kindFromTitle then files under home.
    const QString title = stem.compare(QLatin1String("index"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral("Home")
                              : DesignScreenInventoryHelper::titleFromStem(stem);
    return DesignScreenModel{relative, title, DesignScreenInventoryHelper::kindFromTitle(title)};
}

} // namespace

QString DesignScreenKindX::toString(DesignScreenKind kind)
{
    // Indexed by the enum value, so the names must keep the enum's order and count.
    static const char *const names[] = {"splash", "auth", "hub", "home", "settings", "play", "list", "page", "generic"};
    return QStringLiteral("DesignScreenKind.") + QLatin1String(names[int(kind)]);
}

QString DesignScreenInventoryHelper::projectRelativePath(const QString &path)
{
    QString p = path.trimmed();
    // Backslashes go first, so that the prefix and folder tests below also work on Windows paths.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1String("./")))
        p.remove(0, 2);
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    // Cuts at the first root found, trying lib before web and public:
    // /work/app/lib/view/home_view.dart becomes lib/view/home_view.dart. A path with none of them
    // is returned with only its prefix removed.
    for (const QLatin1String root : {QLatin1String("/lib/"), QLatin1String("/web/"), QLatin1String("/public/")}) {
        const qsizetype at = p.indexOf(root);
        if (at >= 0)
            return p.mid(at + 1);
    }
    return p;
}

QList<DesignScreenModel> DesignScreenInventoryHelper::fromPaths(bool web, const QStringList &paths)
{
    static const QLatin1String skippedFolders[] = {
        QLatin1String("/loading/"), QLatin1String("/test/"),  QLatin1String("/node_modules/"),
        QLatin1String("/.next/"),   QLatin1String("/dist/"),  QLatin1String("/build/"),
        QLatin1String("/.dart_tool/"),
    };
    QList<DesignScreenModel> screens;
    QSet<QString> seen;
    for (const QString &path : paths) {
        const QString relative = projectRelativePath(path);
        // Repeats are judged after normalizing, so ./lib/view/a_view.dart and
        // /work/lib/view/a_view.dart count as one screen.
        if (relative.isEmpty() || seen.contains(relative))
            continue;
        seen.insert(relative);
        // The added slash lets a skipped folder match at the very start too: build/a.html is
        // probed as /build/a.html.
        const QString probe = QLatin1Char('/') + relative.toLower();
        if (std::any_of(std::begin(skippedFolders), std::end(skippedFolders),
                        [&](QLatin1String folder) { return probe.contains(folder); }))
            continue;
        const std::optional<DesignScreenModel> screen = web ? designWebPage(relative) : designFlutterView(relative);
        if (screen)
            screens.append(*screen);
    }
    // Kinds sort by their enum order, so reordering the enum reorders the list. Titles break ties
    // without regard to case, and equal titles keep their input order.
    std::stable_sort(screens.begin(), screens.end(), [](const DesignScreenModel &a, const DesignScreenModel &b) {
        const int ra = designKindRank(a.kind);
        const int rb = designKindRank(b.kind);
        if (ra != rb)
            return ra < rb;
        return a.title.toLower() < b.title.toLower();
    });
    return screens;
}

std::optional<DesignScreenModel> DesignScreenInventoryHelper::matching(const QList<DesignScreenModel> &screens,
                                                                       const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString relative = projectRelativePath(path);
    if (relative.isEmpty())
        return std::nullopt;
    // A full pass for equality comes first, so an earlier screen that merely shares an ending
    // cannot win over the exact one.
    for (const DesignScreenModel &screen : screens) {
        if (screen.path == relative)
            return screen;
    }
    for (const DesignScreenModel &screen : screens) {
        // Either side may be the longer one: home_view.dart finds lib/view/home_view.dart, and the
        // first hit in list order is returned.
        if (screen.path.endsWith(relative) || relative.endsWith(screen.path))
            return screen;
    }
    return std::nullopt;
}

QString DesignScreenInventoryHelper::titleFromStem(const QString &stem)
{
    static const QRegularExpression separators(QStringLiteral("[-_]+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString spaced = stem;
    spaced.replace(separators, QStringLiteral(" "));
    const QStringList words = spaced.trimmed().split(blanks, Qt::SkipEmptyParts);
    // A stem of separators only, such as "__", leaves no words but still gets a title.
    if (words.isEmpty())
        return QStringLiteral("Screen");
    // Only a lone "first" is renamed; "first_run" becomes "First Run".
    if (words.size() == 1 && words.front().compare(QLatin1String("first"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Launch");
    QStringList titled;
    for (const QString &word : words) {
        // Keeps the abbreviation in capitals: "game_ui" becomes "Game UI", not "Game Ui".
        if (word.compare(QLatin1String("ui"), Qt::CaseInsensitive) == 0)
            titled.append(QStringLiteral("UI"));
        else
            titled.append(word.left(1).toUpper() + word.mid(1).toLower());
    }
    return titled.join(QLatin1Char(' '));
}

DesignScreenKind DesignScreenInventoryHelper::kindFromTitle(const QString &title)
{
    const QString lower = title.toLower();
    // The first group with a keyword anywhere in the title wins, so "Game Menu" is a hub because
    // that group is tested before play. Matching is by substring, so a short new keyword can also
    // catch longer words.
    for (const DesignKindKeywords &group : designKindKeywordGroups()) {
        for (const QString &keyword : group.keywords) {
            if (lower.contains(keyword))
                return group.kind;
        }
    }
    return DesignScreenKind::generic;
}

} // namespace orvane
