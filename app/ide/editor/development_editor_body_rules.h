#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// Which body the editor zone shows for the selected file, decided from plain
// facts so that every rule can be read (and tested) without a widget.
class DevelopmentEditorBodyRules {
public:
    enum class Body {
        noSelection,
        skeleton,
        binaryAsset,
        tooLarge,
        media,
        chatDiagram,
        docsPreview,
        docsSource,
        missing,
        codeEditor,
    };

    struct Facts {
        std::optional<QString> path;
        bool filesLoading = false;
        // The workspace lists the file but its text is still being read: an
        // editor shown now would take typing that the arriving text replaces.
        bool contentPending = false;
        bool contentEmpty = true;
        // A text above the size the editor opens.
        bool tooLarge = false;
        bool binary = false;
        bool media = false;
        bool chatDiagram = false;
        bool docs = false;
        bool docsSource = false;
        bool reviewOpen = false;
        // Seeded, dirty, edited or under review: the session holds its text.
        bool inMemory = false;
        bool exists = true;
    };

    // The first rule that applies, in the zone's order.
    static Body choose(const Facts &facts);
    // Only the missing-file notice and the code editor carry the review bar.
    static bool carriesReviewBar(Body body, bool reviewOpen);
    static bool shouldShowMissingPlaceholder(const Facts &facts);

    // A body keeps its inner state while its key stays; the code editor's key
    // is the same for every file of a project (it switches files itself).
    static QString keyFor(Body body, const QString &projectId, const QString &path, int contentStamp);
    static QString reviewBarKey(const QString &projectId, const QString &path);

    // Under "docs/", three segments or more, and a diagram, report or ".md" file.
    static bool isDocsPreviewPath(const QString &path);
    // "cloud://" or "cloud:/".
    static bool isCloudWorkspaceRoot(const QString &root);
    static bool isExternalPath(const QString &path);
    // The absolute path behind "@external:", none when nothing follows it.
    static std::optional<QString> decodeExternalPath(const QString &path);
    static bool looksAbsolute(const QString &path);
    // Whether the file can be shown from disk: external and absolute paths by
    // the file system, project paths by relativeExists; a project without a
    // root or under a cloud root always exists; chat diagrams never do.
    static bool existsOnDisk(const QString &path, const std::optional<QString> &projectRoot,
                             const std::function<bool(const QString &relative)> &relativeExists);

    // "512 B", "1.5 KB", "2.0 MB".
    static QString sizeLabel(qint64 bytes);
};

} // namespace orvane
