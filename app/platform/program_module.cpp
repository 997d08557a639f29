/*
 * Looks up a module's entry folder by folder and gathers the loader's reasons in case no folder
 * has it.
 */
#include "app/platform/program_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace orvane {

QStringList ProgramModule::folders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    // For a program in /opt/x/bin the second folder is /opt/x/lib.
    return {programFolder, QDir::cleanPath(programFolder + QStringLiteral("/../lib"))};
}

QFunctionPointer ProgramModule::resolve(const QString &name, const char *entry, const QStringList &folders,
                                        const QString &what, QString *failure)
{
    QStringList tried;
    for (const QString &folder : folders.isEmpty() ? ProgramModule::folders() : folders) {
        // QLibrary's destructor does not unload, so the returned pointer outlives this local
        // object.
        QLibrary module(folder + QLatin1Char('/') + name);
        if (const QFunctionPointer found = module.resolve(entry))
            return found;
        // Reached when the file does not load and also when it loads without the entry.
        tried << module.errorString();
    }
    if (failure)
        *failure = QStringLiteral("the %1 could not be loaded (%2)").arg(what, tried.join(QStringLiteral("; ")));
    return nullptr;
}

} // namespace orvane
