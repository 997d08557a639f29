#pragma once

#include <QString>

namespace orvane {

// The artefacts of one reply; the design text is the only one in use.
struct ParsedAiArtifacts {
    QString designText;
    bool hasArtifacts() const { return !designText.isEmpty(); }
};

// Reads the design artefact of a reply and maps file paths to fence
// languages and document ids. Stateless.
class AiResponseHelper {
public:
    static ParsedAiArtifacts parse(const QString &text);
    static QString _languageFromPath(const QString &path);
    static QString fileDocIdFromPath(const QString &path);
};

} // namespace orvane
