#pragma once

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace orvane {

// Fonts shipped with the program or installed with it: a requested family
// and style is found in the search folders, read on a background worker and
// registered with Qt. Text drawn before it arrives uses the fallback face and
// is repainted once it is there.
class OrvaneFontService {
public:
    static OrvaneFontService &instance();

    // Starts loading `family` in `style` ("Regular", "Bold") unless Qt knows it
    // already or it is being loaded.
    void request(const QString &family, const QString &style);
    // Completes when every load pending at the time of the call has finished.
    QCoro::Task<void> whenPendingLoaded();

    bool isAvailable(const QString &family) const;
    int pendingCount() const { return int(m_pending.size()); }

    // The application's own fonts folder first, then the system's folders.
    QStringList searchFolders() const;
    void setSearchFolders(const QStringList &folders) { m_folders = folders; }

    // The file of family/style in the search folders; empty when none.
    QString findFontFile(const QString &family, const QString &style) const;

private:
    OrvaneFontService() = default;
    QCoro::Task<void> load(QString key, QString path);
    static QByteArray readFile(const QString &path);

    QStringList m_folders;
    QSet<QString> m_requested;
    QList<QFuture<void>> m_pending;
};

} // namespace orvane
