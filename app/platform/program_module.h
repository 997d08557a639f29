#pragma once

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvane {

// Parts of the program that bring large libraries with them (the web engine,
// the hosted document service's gRPC client, the media back end) are modules
// of their own, loaded at their first use: a start that never needs them
// never maps and binds their libraries before the first frame. A module sits
// beside the program, or in the library folder beside it once installed.
class ProgramModule {
public:
    // The program's own folder, then the library folder beside it (bin/ and
    // lib/ of an installed program).
    static QStringList folders();

    // The entry `entry` of the module `name` from the first of `folders`
    // (none: folders()) that has it. Found nowhere: null, and `failure` says
    // "the <what> could not be loaded (<each folder's reason>)". A loaded
    // module stays loaded for the process.
    static QFunctionPointer resolve(const QString &name, const char *entry, const QStringList &folders,
                                    const QString &what, QString *failure);

    // What the module's entry `void entry(std::shared_ptr<Product> *made)`
    // makes. Not made: null, and `failure` says why.
    template<typename Product>
    static std::shared_ptr<Product> make(const QString &name, const char *entry, const QStringList &folders,
                                         const QString &what, QString *failure)
    {
        using Entry = void (*)(std::shared_ptr<Product> *made);
        const auto found = reinterpret_cast<Entry>(resolve(name, entry, folders, what, failure));
        std::shared_ptr<Product> made;
        if (found)
            found(&made);
        if (found && !made && failure)
            *failure = QStringLiteral("the %1 made nothing").arg(what);
        return made;
    }
};

} // namespace orvane
