/*
 * Turns a message that names one of a fixed list of repos into facts for the agent's prompt.
 * shouldRunForMessage is a gate that looks at text and paths without touching the disk; lookup
 * does the disk work and does not call the gate itself. Inside lookup, data moves one way:
 * mentions with their roots, search terms, repo findings and local anchors, the decision to
 * clarify, and last the texts built from these. Nothing is kept between calls except constant
 * tables and patterns built on first use.
 */
#include "app/ai/composer/ai_reference_lookup_helper.h"

#include "app/ai/model/ai_text_pattern.h"
#include "app/platform/cloud_workspace_helper.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace orvane {

namespace {

// Entries must be lower case, because tokens are lowered before they are looked up here.
const QSet<QString> &referenceStopWords()
{
    static const QSet<QString> words{
        "a",    "an",   "the",  "i",     "we",     "you",   "it",     "its",   "and",   "or",    "but",  "to",
        "of",   "in",   "on",   "at",    "for",    "from",  "with",   "as",    "is",    "are",   "was",  "be",
        "do",   "does", "did",  "has",   "have",   "had",   "same",   "like",  "look",  "give",  "guess", "please",
        "just", "also", "here", "there", "this",   "that",  "them",   "they",  "our",   "my",    "your", "use",
        "used", "using", "add", "wire",  "mirror", "copy",  "check",  "find",  "make",  "want",  "need", "can",
        "could", "should", "would", "will", "into", "over", "about", "what",  "when",  "where", "which", "who",
        "how",  "repo", "project", "code", "file",  "files"};
    return words;
}

// Keys are compared with whole lower-case tokens. "plug-in" can match because referenceNonTermRun
// leaves hyphens in place.
const QList<QPair<QString, QString>> &referenceTypoAliases()
{
    static const QList<QPair<QString, QString>> aliases{{"pluggin", "plugin"},
                                                        {"pluging", "plugin"},
                                                        {"plug-in", "plugin"},
                                                        {"dependancy", "dependency"}};
    return aliases;
}

// Needs "@" or "/" right before the matched part: "@main.dart" and "lib/main.dart" match, a bare
// "main.dart" does not.
const AiTextPattern &referencePathTokenPattern()
{
    static const AiTextPattern pattern(QStringLiteral("(?:@|/)([a-zA-Z0-9_./-]+\\.(?:dart|yaml|yml|json|md|tsx?|jsx?))"),
                                       AiTextPattern::CaseInsensitive);
    return pattern;
}

// Matches loosely, even on "in the", so shouldRunForMessage accepts a hit only together with
// edited files or earlier conversation.
const AiTextPattern &referenceFollowUpPattern()
{
    static const AiTextPattern pattern(
        QStringLiteral("\\b(that|this|those|these|same|it|them|the)\\s+(file|helper|widget|class|method|function|repo|"
                       "project|module|screen|view|controller|service)\\b|\\b(in|from|like)\\s+[a-z][a-z0-9_]{2,}\\b|"
                       "\\blook\\s+at\\b|\\bmirror\\b|\\bsame\\s+as\\b"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

// Runs of characters that cannot be part of a term.
const QRegularExpression &referenceNonTermRun()
{
    // Expects lowered text, since capitals count as separators here. So does a slash:
    // "lib/main.dart" becomes "lib main.dart".
    static const QRegularExpression pattern(QStringLiteral("[^a-z0-9_+.\\-]+"));
    return pattern;
}

bool referenceNamesRepo(const QString &lowerMessage, const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n.isEmpty())
        return false;
    // Underscore is a word character, so "dunlo-app" names "dunlo" while "dunlo_app" does not.
    const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(n) + QStringLiteral("\\b"),
                                  QRegularExpression::CaseInsensitiveOption);
    return word.match(lowerMessage).hasMatch();
}

} // namespace

// Names must be lower case, as _detectMentions looks lowered words up in this list. Order matters
// too: whole-word hits are collected in this order and only the first three mentions are kept.
const QStringList &AiReferenceLookupHelper::knownRepoNames()
{
    static const QStringList names{"lantern_moths", "orvane_rezerer", "quarry_comets", "dunlo", "veltarra",
                                   "orvane_sales"};
    return names;
}

// True does not promise a result from lookup: the current project's own name passes here, but
// _detectMentions leaves it out.
bool AiReferenceLookupHelper::shouldRunForMessage(const QStringList &composerChipPaths, const QStringList &editedPaths,
                                                  const QStringList &conversationTexts, const QString &message)
{
    if (message.trimmed().isEmpty())
        return false;
    if (_mentionsKnownRepo(message))
        return true;
    if (referencePathTokenPattern().isMatch(message))
        return true;
    for (const QString &path : composerChipPaths) {
        if (!path.trimmed().isEmpty())
            return true;
    }
    if (!referenceFollowUpPattern().isMatch(message))
        return false;
    if (!editedPaths.isEmpty())
        return true;
    return !conversationTexts.isEmpty();
}

bool AiReferenceLookupHelper::_mentionsKnownRepo(const QString &message)
{
    const QString lower = message.toLower();
    for (const QString &name : knownRepoNames()) {
        if (referenceNamesRepo(lower, name))
            return true;
    }
    return false;
}

// Backslashes are unified first, so "C:\work\app" gives "app". A path ending in a slash gives an
// empty string.
QString AiReferenceLookupHelper::_basename(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

bool AiReferenceLookupHelper::_localDirectoryExists(const QString &path)
{
    // Virtual roots are turned away before QFileInfo, which would look for them on the local disk.
    if (path.trimmed().isEmpty() || CloudWorkspaceHelper::isVirtualRoot(path))
        return false;
    return QFileInfo(path).isDir();
}

// Gathers lower-case names without duplicates and without the project's own folder name. Names
// with no folder stay in the list with found set to false, because _shouldClarify and the prompt
// section use them.
QList<AiReferenceMention> AiReferenceLookupHelper::_detectMentions(const ProjectFolders &projectFolders,
                                                                   const QString &projectRoot, const QString &message)
{
    const QString ownName = _basename(projectRoot).toLower();
    QStringList names;
    const auto consider = [&](const QString &candidate) {
        const QString n = candidate.trimmed().toLower();
        if (n.isEmpty() || n == ownName || names.contains(n))
            return;
        names << n;
    };
    const QString lower = message.toLower();
    for (const QString &name : knownRepoNames()) {
        if (referenceNamesRepo(lower, name))
            consider(name);
    }
    // Unlike the pass above, this one can start inside a word: "_dunlo" and "2dunlo" both capture
    // "dunlo". The capture runs to the end of the word, so "dunlo_app" is still no known name.
    static const QRegularExpression relative(QStringLiteral("(?:\\.\\./|refs/)?([a-z][a-z0-9_]{2,})"),
                                             QRegularExpression::CaseInsensitiveOption);
    auto it = relative.globalMatch(message);
    while (it.hasNext()) {
        const QString word = it.next().captured(1).toLower();
        if (knownRepoNames().contains(word))
            consider(word);
    }
    QList<AiReferenceMention> mentions;
    for (const QString &name : names.mid(0, 3)) {
        const auto root = resolveSiblingRoot(projectFolders, projectRoot, name);
        mentions.append(AiReferenceMention{name, root, root.has_value()});
    }
    return mentions;
}

// The first existing folder wins: linked folders, then a sibling of the project, its refs folder,
// and a fixed folder under HOME. For root "/work/app/" and name "dunlo", the disk candidates begin
// with "/work/dunlo" and "/work/app/refs/dunlo".
std::optional<QString> AiReferenceLookupHelper::resolveSiblingRoot(const ProjectFolders &projectFolders,
                                                                   const QString &projectRoot, const QString &repoName)
{
    const QString wanted = repoName.toLower();
    for (const auto &entry : projectFolders) {
        const QString folder = entry.second.trimmed();
        if (entry.first.toLower() == wanted && !folder.isEmpty() && _localDirectoryExists(folder))
            return folder;
    }
    // For a virtual project only linked folders can resolve a name; the paths below are derived
    // for local disks.
    if (CloudWorkspaceHelper::isVirtualRoot(projectRoot))
        return std::nullopt;
    QString root = projectRoot.trimmed();
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A trailing slash left in place would make the parent come out as the project folder itself.
    // A lone "/" is kept.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    QStringList candidates;
    if (!root.isEmpty()) {
        const qsizetype slash = root.lastIndexOf(QLatin1Char('/'));
        // For "/app" the slash is at index 0 and left(0) would be empty, so the parent is set to
        // "/". The next line then adds no second slash.
        const QString parent = slash <= 0 ? QStringLiteral("/") : root.left(slash);
        candidates << (parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/')) + repoName;
        candidates << root + QStringLiteral("/refs/") + repoName;
    }
    const QString home = qEnvironmentVariable("HOME").trimmed();
    if (!home.isEmpty())
        candidates << home + QStringLiteral("/Documents/Github/") + repoName;
    for (const QString &candidate : candidates) {
        if (_localDirectoryExists(candidate))
            return candidate;
    }
    return std::nullopt;
}

// Repo names are blanked out first, or they would become search terms themselves. With "dunlo" as
// the name, "mirror the pluggin from dunlo" yields "pluggin" and "plugin"; the other words are
// stop words.
QStringList AiReferenceLookupHelper::extractSearchTerms(const QStringList &mentionNames, const QString &message)
{
    QString lower = message.toLower();
    for (const QString &name : mentionNames) {
        const QString n = name.toLower();
        if (!n.isEmpty())
            lower.replace(n, QStringLiteral(" "));
    }
    lower.replace(referenceNonTermRun(), QStringLiteral(" "));
    QStringList terms;
    for (const QString &raw : lower.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QString token = raw.trimmed().toLower();
        if (token.size() <= 2 || referenceStopWords().contains(token) || terms.contains(token))
            continue;
        terms << token;
        // The corrected spelling joins the typed one instead of replacing it, so both are
        // searched.
        for (const auto &alias : referenceTypoAliases()) {
            if (alias.first == token && !terms.contains(alias.second))
                terms << alias.second;
        }
    }
    return terms;
}

// Message terms stay in front, then chips, then edited files. "Lib/Login_View.dart" adds "lib
// login_view.dart" and "login_view.dart".
QStringList AiReferenceLookupHelper::enrichSearchTerms(const QStringList &terms, const QStringList &composerChipPaths,
                                                       const QStringList &editedPaths)
{
    QStringList result = terms;
    QSet<QString> taken;
    for (const QString &term : terms)
        taken.insert(term.toLower());
    for (const QString &raw : composerChipPaths + editedPaths) {
        QString path = raw;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        path = path.trimmed().toLower();
        if (path.isEmpty())
            continue;
        // For a bare file name both candidates are equal and the second is dropped as taken. A
        // path ending in a slash has an empty last section, which the length test drops.
        for (const QString &candidate : {path, path.section(QLatin1Char('/'), -1)}) {
            QString cleaned = candidate;
            cleaned.replace(referenceNonTermRun(), QStringLiteral(" "));
            cleaned = cleaned.trimmed();
            if (cleaned.size() <= 2 || referenceStopWords().contains(cleaned) || taken.contains(cleaned))
                continue;
            result << cleaned;
            taken.insert(cleaned);
        }
    }
    return result;
}

// Blank text, a blank root or no mention gives a default-constructed result.
AiReferenceLookupResult AiReferenceLookupHelper::lookup(const QStringList &composerChipPaths,
                                                        const QStringList &editedPaths,
                                                        const ProjectFolders &projectFolders,
                                                        const QString &projectRoot, const QString &message)
{
    const QString text = message.trimmed();
    const QString root = projectRoot.trimmed();
    if (text.isEmpty() || root.isEmpty())
        return {};
    const QList<AiReferenceMention> mentions = _detectMentions(projectFolders, root, text);
    if (mentions.isEmpty())
        return {};
    QStringList names;
    for (const auto &mention : mentions)
        names << mention.name;
    const QStringList terms = enrichSearchTerms(extractSearchTerms(names, text), composerChipPaths, editedPaths);
    QList<AiReferenceRepoFindings> findings;
    QStringList mentionRoots;
    for (const auto &mention : mentions) {
        // An unresolved mention adds no findings entry. _shouldClarify relies on this: a missing
        // repo forces the question only while findings is empty; with one of two repos found, the
        // terms decide.
        if (!mention.found || !mention.root)
            continue;
        mentionRoots << *mention.root;
        findings.append(_scanRepo(mention.name, *mention.root, terms));
    }
    const QStringList anchors = terms.isEmpty() ? QStringList() : _scanLocalAnchors(mentionRoots, root, terms);
    AiReferenceLookupResult result;
    result.mentions = mentions;
    result.findings = findings;
    result.localAnchors = anchors;
    // Must come before the prompt section, whose closing instruction depends on this flag.
    result.needsClarification = _shouldClarify(findings, anchors, mentions, terms);
    result.promptSection = _buildPromptSection(findings, anchors, mentions, result.needsClarification, terms);
    if (result.needsClarification) {
        // The options are already written into the markup, so they are not stored separately.
        const auto [markup, options, question] = _buildClarification(findings, anchors, mentions, terms);
        result.clarificationMarkup = markup;
        result.clarificationPrompt = question;
    }
    return result;
}

} // namespace orvane
