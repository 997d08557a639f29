/*
 * Picks the body to show from an ordered run of tests on plain facts, names the key that body
 * lives under, and answers questions about paths and sizes. Nothing is stored between calls, so
 * each answer follows from the arguments and, for existsOnDisk, the file system. Path tests first
 * turn backslashes into forward slashes, so both spellings of a path get the same answer.
 */
#include "app/ide/editor/development_editor_body_rules.h"

#include "app/ai/blocks/chat_mermaid_preview_helper.h"
#include "app/ide/editor/docs_preview_helper.h"

#include <QFileInfo>

namespace orvane {
namespace {

const QString kBodyRulesExternalPrefix = QStringLiteral("@external:");

QString bodyRulesSlashes(const QString &path) { return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')); }

} // namespace

bool DevelopmentEditorBodyRules::shouldShowMissingPlaceholder(const Facts &facts)
{
    if (facts.filesLoading || facts.contentPending || !facts.contentEmpty || facts.chatDiagram || facts.inMemory)
        return false;
    return !facts.exists;
}

DevelopmentEditorBodyRules::Body DevelopmentEditorBodyRules::choose(const Facts &facts)
{
    if (!facts.path)
        return Body::noSelection;
    // Waits only while there is nothing to show. An empty text held by the session counts as real,
    // so contentPending alone does not hide it, but filesLoading still does.
    if ((facts.filesLoading || (facts.contentPending && !facts.inMemory)) && facts.contentEmpty)
        return Body::skeleton;
    if (facts.binary)
        return Body::binaryAsset;
    // Size stops only a text the session does not hold; one in memory goes on to the tests below.
    if (facts.tooLarge && !facts.inMemory)
        return Body::tooLarge;
    if (facts.media)
        return Body::media;
    if (facts.chatDiagram)
        return Body::chatDiagram;
    if (facts.docs)
        return facts.docsSource ? Body::docsSource : Body::docsPreview;
    if (shouldShowMissingPlaceholder(facts))
        return Body::missing;
    return Body::codeEditor;
}

bool DevelopmentEditorBodyRules::carriesReviewBar(Body body, bool reviewOpen)
{
    return reviewOpen && (body == Body::missing || body == Body::codeEditor);
}

QString DevelopmentEditorBodyRules::keyFor(Body body, const QString &projectId, const QString &path, int contentStamp)
{
    const QString prefix = projectId + QLatin1Char('|') + path;
    switch (body) {
    // This key leaves out the path, so moving between files, or from a docs source to a code file,
    // keeps the body and its state.
    case Body::codeEditor:
    case Body::docsSource:
        return projectId + QStringLiteral("|ruruv");
    case Body::binaryAsset:
        return prefix + QStringLiteral("|binary");
    case Body::tooLarge:
        return prefix + QStringLiteral("|too-large");
    case Body::media:
        return prefix + QStringLiteral("|media");
    case Body::chatDiagram:
        return prefix + QStringLiteral("|chat-mermaid");
    case Body::docsPreview:
        // The stamp is part of the key, so a new stamp gives a new body: project p, path
        // docs/a/b.md and stamp 7 give p|docs/a/b.md|docs|7.
        return prefix + QStringLiteral("|docs|") + QString::number(contentStamp);
    case Body::missing:
        return prefix + QStringLiteral("|missing");
    case Body::skeleton:
        return prefix + QStringLiteral("|skeleton");
    case Body::noSelection:
        break;
    }
    return projectId + QStringLiteral("|none");
}

QString DevelopmentEditorBodyRules::reviewBarKey(const QString &projectId, const QString &path)
{
    return projectId + QLatin1Char('|') + path + QStringLiteral("|review-bar");
}

bool DevelopmentEditorBodyRules::isDocsPreviewPath(const QString &path)
{
    const QString lower = bodyRulesSlashes(path).toLower();
    // docs/guide/intro.md splits into three parts and passes; docs/intro.md has two and does not.
    if (!lower.startsWith(QLatin1String("docs/")) || lower.split(QLatin1Char('/')).size() < 3)
        return false;
    const QString name = lower.section(QLatin1Char('/'), -1);
    return name.endsWith(QLatin1String(".md")) || DocsPreviewHelper::isMermaidFileName(name) ||
           DocsPreviewHelper::isReportFileName(name);
}

bool DevelopmentEditorBodyRules::isCloudWorkspaceRoot(const QString &root)
{
    return root.startsWith(QLatin1String("cloud://")) || root.startsWith(QLatin1String("cloud:/"));
}

bool DevelopmentEditorBodyRules::isExternalPath(const QString &path)
{
    return bodyRulesSlashes(path).startsWith(kBodyRulesExternalPrefix);
}

std::optional<QString> DevelopmentEditorBodyRules::decodeExternalPath(const QString &path)
{
    const QString normalised = bodyRulesSlashes(path);
    if (!normalised.startsWith(kBodyRulesExternalPrefix))
        return std::nullopt;
    const QString absolute = normalised.mid(kBodyRulesExternalPrefix.size());
    // A prefix followed only by spaces names no file; any other remainder is returned untrimmed.
    if (absolute.trimmed().isEmpty())
        return std::nullopt;
    return absolute;
}

bool DevelopmentEditorBodyRules::looksAbsolute(const QString &path)
{
    const QString p = bodyRulesSlashes(path);
    if (p.startsWith(QLatin1Char('/')))
        return true;
    // The size test keeps at(2) in range: C:/x passes, while C: and C:x do not.
    return p.size() > 2 && p.at(1) == QLatin1Char(':') && (p.at(2) == QLatin1Char('/') || p.at(2) == QLatin1Char('\\'));
}

bool DevelopmentEditorBodyRules::existsOnDisk(const QString &path, const std::optional<QString> &projectRoot,
                                              const std::function<bool(const QString &)> &relativeExists)
{
    if (path.isEmpty() || ChatMermaidPreviewHelper::isPreviewPath(path))
        return false;
    // External and absolute paths are settled before the root is looked at, so a cloud root cannot
    // make them count as present.
    if (isExternalPath(path)) {
        const std::optional<QString> absolute = decodeExternalPath(path);
        return absolute && QFileInfo(*absolute).isFile();
    }
    if (looksAbsolute(path))
        return QFileInfo(path).isFile();
    // With no local folder to ask, the file is taken as present, which keeps the missing notice
    // away.
    if (!projectRoot || isCloudWorkspaceRoot(*projectRoot))
        return true;
    return relativeExists && relativeExists(path);
}

QString DevelopmentEditorBodyRules::sizeLabel(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    // Units step by 1024: 1023 gives 1023 B, 1536 gives 1.5 KB and 2097152 gives 2.0 MB.
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

} // namespace orvane
