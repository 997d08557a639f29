#pragma once

#include <QString>

namespace orvane {

// Texts shown to users name the product's own AI, not its providers.
class OrvaneUserCopy {
public:
    static QString sanitize(const QString &text, bool preserveProviderNames = false);
};

} // namespace orvane
