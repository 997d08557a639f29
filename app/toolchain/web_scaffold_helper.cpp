/*
 * Writes a small index.html and manifest.json into a project's web folder. ensureWebPlatform
 * cleans the name, creates the folder, has the two builders produce the bytes and stores each file
 * only where nothing exists yet. It can therefore be called again: after a failure between the two
 * files, the next call adds just the one that is missing.
 */
#include "app/toolchain/web_scaffold_helper.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/ordered_json.h"

#include <QDir>
#include <QFileInfo>

namespace orvane {

namespace {

// exists() follows links and is false for a link whose target is gone. The second test keeps such
// a link from being taken for a missing file and replaced.
void writeWebScaffoldFileIfMissing(const QString &path, const QByteArray &content)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return;
    writeFileAtomically(path, content);
}

} // namespace

QByteArray WebScaffoldHelper::indexHtml(const QString &name)
{
    // The name is the user's: markup in it must stay text in the page.
    const QString n = name.toHtmlEscaped();
    // $FLUTTER_BASE_HREF has to stay as it is, because the Flutter build replaces it with the real
    // base path. The single arg() call fills all three %1 places at once, and a "%1" inside the
    // name is not expanded again.
    const QString page = QStringLiteral("<!DOCTYPE html>\n"
                                        "<html>\n"
                                        "<head>\n"
                                        "  <base href=\"$FLUTTER_BASE_HREF\">\n"
                                        "  <meta charset=\"UTF-8\">\n"
                                        "  <meta content=\"IE=Edge\" http-equiv=\"X-UA-Compatible\">\n"
                                        "  <meta name=\"description\" content=\"%1 preview\">\n"
                                        "  <meta name=\"mobile-web-app-capable\" content=\"yes\">\n"
                                        "  <meta name=\"apple-mobile-web-app-status-bar-style\" content=\"black\">\n"
                                        "  <meta name=\"apple-mobile-web-app-title\" content=\"%1\">\n"
                                        "  <title>%1</title>\n"
                                        "  <link rel=\"manifest\" href=\"manifest.json\">\n"
                                        "</head>\n"
                                        "<body>\n"
                                        "  <script src=\"flutter_bootstrap.js\" async></script>\n"
                                        "</body>\n"
                                        "</html>\n")
                             .arg(n);
    return page.toUtf8();
}

QByteArray WebScaffoldHelper::manifestJson(const QString &name)
{
    // The JSON writer does its own escaping, so the name goes in raw. "A & B" stays "A & B" here,
    // while the page holds "A &amp; B".
    Json manifest = Json::object();
    manifest["name"] = name.toStdString();
    manifest["short_name"] = name.toStdString();
    manifest["start_url"] = ".";
    manifest["display"] = "standalone";
    manifest["background_color"] = "#0D0D0D";
    manifest["theme_color"] = "#0D0D0D";
    manifest["description"] = "Orvane Vivodur app preview";
    manifest["orientation"] = "portrait-primary";
    manifest["prefer_related_applications"] = false;
    return QByteArray::fromStdString(manifest.dump(2)) + '\n';
}

QCoro::Task<void> WebScaffoldHelper::ensureWebPlatform(QString name, QString folder)
{
    const QString cleanName = QString(name).remove(QLatin1Char('"'));
    const QString web = QDir::fromNativeSeparators(folder) + QStringLiteral("/web");
    // mkpath also succeeds when the folder is already there, so false means that it really could
    // not be made.
    if (!QDir().mkpath(web))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("cannot create ") + web);
    writeWebScaffoldFileIfMissing(web + QStringLiteral("/index.html"), indexHtml(cleanName));
    writeWebScaffoldFileIfMissing(web + QStringLiteral("/manifest.json"), manifestJson(cleanName));
    co_return;
}

} // namespace orvane
