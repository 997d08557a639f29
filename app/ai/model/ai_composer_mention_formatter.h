#pragma once

#include <QString>

namespace orvane {

// Writing of mention tokens ("@" or "/" and a body). A body that holds
// whitespace is written between double quotes, every other body bare. The
// composer's reading of tokens builds on these.
class AiComposerMentionFormatter {
public:
    static bool bodyNeedsQuoting(const QString &body);
    static QString quoteTokenBody(const QString &body);
    // "@" and the body.
    static QString atTokenFor(const QString &body);
    // "/" and the path without one leading "/".
    static QString slashTokenFor(const QString &path);
};

// The at-token of a path, qualified by a project name when one is given.
class AiComposerContextInjection {
public:
    static QString atAlias(const QString &path, const QString &projectName = QString());
};

} // namespace orvane
