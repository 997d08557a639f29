#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// The files of a fresh Next.js site: manifest, build settings, a blank page
// inside the root layout, the blank-canvas stylesheet, the motion root and
// its scroll-motion library, robots rules and the README. Text only; the
// export and the embedded workspace's seed write them.
class WebProjectScaffold {
public:
    struct File {
        QString path;
        QByteArray content;
    };

    // The thirteen files, in the order they are written.
    static QList<File> files(const QString &projectName);

    // "package.json"'s name: lower case, runs of other characters than a-z
    // and 0-9 become "-", no "-" at either end; "orvane-web" when empty.
    static QString packageName(const QString &projectName);
    // The name as a string literal of TypeScript that reads back as the name
    // itself, whatever quotes, backslashes or markup it holds.
    static QString typeScriptStringLiteral(const QString &text);

    static QByteArray packageJson(const QString &projectName);
    static QByteArray tsconfigJson();
    static QByteArray layoutTsx(const QString &projectName);
    // The motion library kept as a resource of the program.
    static QByteArray motionLibrary();

    // A new workspace of a web type gets the scaffold, one of a Flutter type
    // its starter files and local packages, so its first save has files to
    // show. Files that exist are left alone.
    static QCoro::Task<void> writeIntoWorkspace(QString folder, QString typeId, QString projectName);
    // Hands writeIntoWorkspace to the embedded workspace's seed.
    static void installEmbeddedSeed();
};

} // namespace orvane
