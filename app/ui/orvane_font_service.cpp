/*
 * Loads fonts on demand in three steps: request() looks for the file at once on the calling
 * thread, a pool thread reads its bytes, and the coroutine then registers them with Qt and
 * repaints the top-level windows. Each load is tracked by a promise of its own, whose future sits
 * in m_pending until whenPendingLoaded() clears it. One shared instance holds this state and takes
 * no lock, so calls belong on one thread.
 */
#include "app/ui/orvane_font_service.h"

#include "app/core/log.h"
#include "app/core/spawn.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QPromise>
#include <QWidget>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace orvane {

OrvaneFontService &OrvaneFontService::instance()
{
    static OrvaneFontService service;
    return service;
}

QStringList OrvaneFontService::searchFolders() const
{
    if (!m_folders.isEmpty())
        return m_folders;
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/fonts");
    folders << QStringLiteral("/usr/share/fonts/opentype") << QStringLiteral("/usr/share/fonts/truetype")
            << QDir::homePath() + QStringLiteral("/.local/share/fonts");
    return folders;
}

bool OrvaneFontService::isAvailable(const QString &family) const
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

QString OrvaneFontService::findFontFile(const QString &family, const QString &style) const
{
    // Spaces are dropped from the family but not from the style: "My Font" in "Bold" is looked up
    // as MyFont-Bold.otf or MyFont-Bold.ttf.
    const QString compact = QString(family).remove(QLatin1Char(' '));
    const QStringList names{compact + QLatin1Char('-') + style + QStringLiteral(".otf"),
                            compact + QLatin1Char('-') + style + QStringLiteral(".ttf")};
    for (const QString &folder : searchFolders()) {
        QDirIterator it(folder, names, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext())
            return it.next();
    }
    return QString();
}

void OrvaneFontService::request(const QString &family, const QString &style)
{
    const QString key = family + QLatin1Char('/') + style;
    if (m_requested.contains(key))
        return;
    // Marked before the search, so a font that is missing or fails to load is not tried again,
    // even after setSearchFolders().
    m_requested.insert(key);
    if (isAvailable(family) && QFontDatabase::styles(family).contains(style, Qt::CaseInsensitive))
        return;
    const QString path = findFontFile(family, style);
    if (path.isEmpty()) {
        log(QStringLiteral("OrvaneFontService.request: %1 not found, using the fallback face").arg(key));
        return;
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Recorded before the load starts, so a wait begun right after request() includes it.
    m_pending.append(promise->future());
    // Values are passed as parameters, which the coroutine copies into its frame; captures would
    // be lost with the temporary lambda.
    spawn([](OrvaneFontService *self, QString k, QString p, std::shared_ptr<QPromise<void>> done) -> QCoro::Task<void> {
        try {
            co_await self->load(k, p);
        } catch (...) {
            // Finished on failure too, or whenPendingLoaded() would wait forever.
            done->finish();
            throw;
        }
        done->finish();
    }(this, key, path, promise),
          QStringLiteral("OrvaneFontService.load"));
}

QByteArray OrvaneFontService::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QCoro::Task<void> OrvaneFontService::load(QString key, QString path)
{
    const QByteArray data = co_await QtConcurrent::run(&OrvaneFontService::readFile, path);
    if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0) {
        log(QStringLiteral("OrvaneFontService.load: %1 could not be read from %2").arg(key, path));
        co_return;
    }
    // Text laid out with the fallback face is laid out again with the new one.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setFont(QApplication::font());
        for (QWidget *w : QApplication::topLevelWidgets())
            w->update();
    }
}

QCoro::Task<void> OrvaneFontService::whenPendingLoaded()
{
    // A copy, since request() may append to m_pending while this is suspended.
    const QList<QFuture<void>> pending = m_pending;
    for (QFuture<void> future : pending)
        co_await future;
    // Loads added meanwhile stay in the list unless they have finished too.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), [](const QFuture<void> &f) { return f.isFinished(); }),
                    m_pending.end());
}

} // namespace orvane
