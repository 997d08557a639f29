/*
 * Lays one message out as a primary map plus linked overflow maps that each stay within the
 * document budget, and joins such maps back into a message. A message that fits whole is left in
 * one map; otherwise the packer offers content, then file baselines, to the primary map and spills
 * what does not fit into parts filled one after another. Links are added last, but their bytes are
 * reserved from the start. Joining goes by the index stored with each piece, not by the order of
 * the parts.
 */
#include "app/remote/message_firestore_overflow_helper.h"

#include "app/core/errors.h"
#include "app/core/map_readers.h"
#include "app/platform/app_constant.h"
#include "app/remote/message_doc_json.h"

#include <algorithm>
#include <vector>

namespace orvane {
namespace {

using OverflowKeys = AppConstant::MessageFields;

bool overflowFits(const QVariantMap &doc)
{
    return MessageFirestoreOverflowHelper::estimateDocBytes(doc) <= AppConstant::messageDocumentMaxBytes;
}

// A document that may still get the link to the next part must leave room
// for it: testing the bare document would fill it to the budget, and adding
// the link afterwards would push a message that fits over the budget.
bool overflowFitsWithLink(const QVariantMap &doc, const QString &linkId)
{
    // Counts a comma, the quoted key, a colon and the quoted id; the id "m1_ov0" takes 8 bytes
    // with its quotes. The comma presumes that the map already has a member.
    const qint64 linkBytes = 1 + MessageDocJson::encode(OverflowKeys::overflowNextPartId).size() + 1 +
                             MessageDocJson::encode(linkId).size();
    return MessageFirestoreOverflowHelper::estimateDocBytes(doc) + linkBytes <= AppConstant::messageDocumentMaxBytes;
}

// Reads a stored index leniently: 2.7 gives 2, the text " 3 " gives 3 and the text "x" gives 0, so
// an unreadable index puts a piece at the front instead of failing the merge.
qint64 overflowIndex(const QVariant &value)
{
    if (isNumberVariant(value))
        return integerFromNumber(value, IntegerFromReal::Truncate).value_or(0);
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

QString overflowText(const QVariant &value)
{
    // valueText would turn null into the word "null", which would then be joined into the message
    // text, so null and missing values become empty text first.
    return MessageDocJson::isNull(value) ? QString() : MessageDocJson::valueText(value);
}

// Combines two payloads for one part: fragment lists are concatenated, and whole baselines are
// united by path with the added text winning. Any other key is replaced, so addToOverflow must
// keep two content parts from meeting here.
QVariantMap mergePayload(const QVariantMap &base, const QVariantMap &payload)
{
    QVariantMap merged = base;
    for (auto it = payload.constBegin(); it != payload.constEnd(); ++it) {
        if (it.key() == QLatin1String("fileBaselines") && it.value().typeId() == QMetaType::QVariantMap) {
            QVariantMap baselines = merged.value(it.key()).toMap();
            const QVariantMap added = it.value().toMap();
            for (auto b = added.constBegin(); b != added.constEnd(); ++b)
                baselines.insert(b.key(), b.value());
            merged.insert(it.key(), baselines);
        } else if (it.key() == OverflowKeys::fileBaselineFragments &&
                   it.value().typeId() == QMetaType::QVariantList) {
            QVariantList fragments = merged.value(it.key()).toList();
            for (const QVariant &fragment : it.value().toList()) {
                if (fragment.typeId() == QMetaType::QVariantMap)
                    fragments.append(fragment);
            }
            merged.insert(it.key(), fragments);
        } else {
            merged.insert(it.key(), it.value());
        }
    }
    return merged;
}

// Packs one message; used once.
class MessageDocPacker {
public:
    explicit MessageDocPacker(const MessageModel &message) : m_message(message) {}

    MessageFirestoreSavePlan build()
    {
        const QVariantMap shell = messageShell();
        // A message that fits whole gets no link, so its bare size is tested; the tests that
        // reserve link room begin below, where a chain becomes possible.
        if (overflowFits(shell))
            return {shell, {}, std::nullopt};

        _primary = shell;
        _primary.remove(QStringLiteral("content"));
        _primary.remove(QStringLiteral("fileBaselines"));
        // Nothing can be placed when the fixed keys alone leave no room.
        if (!primaryFits(_primary))
            throw shellError();

        // Content goes before the baselines and so has first claim on the primary document's room.
        // Linking comes last because it closes the part still being filled.
        packContent();
        for (auto it = m_message.fileBaselines.constBegin(); it != m_message.fileBaselines.constEnd(); ++it)
            packBaseline(it.key(), it.value());
        linkOverflowDocs();

        if (!overflowFits(_primary))
            throw shellError();
        std::optional<QString> first;
        if (!m_parts.isEmpty())
            first = m_parts.first().id;
        return {_primary, m_parts, first};
    }

private:
    static OrvaneError shellError()
    {
        return OrvaneError(QStringLiteral("MessageFirestoreOverflowHelper: message shell exceeds doc budget"));
    }

    QString partId(int number) const { return m_message.uid + QStringLiteral("_ov") + QString::number(number); }

    bool primaryFits(const QVariantMap &candidate) const { return overflowFitsWithLink(candidate, partId(0)); }
    // The document being filled becomes part m_counter; its link names the next one.
    bool partFits(const QVariantMap &candidate) const
    {
        return overflowFitsWithLink(candidate, partId(m_counter + 1));
    }

    QVariantMap messageShell() const
    {
        // Overflow fields are dropped so that a link the message still holds from an earlier load
        // cannot reach the new plan. linkOverflowDocs adds a fresh one when parts exist.
        QVariantMap shell = m_message.toMap(false);
        shell.remove(OverflowKeys::parentMessageId);
        shell.remove(OverflowKeys::fileBaselineFragments);
        shell.remove(OverflowKeys::contentPart);
        shell.remove(OverflowKeys::overflowNextPartId);
        shell.insert(OverflowKeys::isOverflowPart, false);
        return shell;
    }

    QVariantMap overflowHead() const
    {
        return {{OverflowKeys::isOverflowPart, true},
                {OverflowKeys::parentMessageId, m_message.uid},
                {QStringLiteral("projectId"), m_message.projectId},
                {QStringLiteral("chatId"), m_message.chatId},
                {QStringLiteral("createdAt"), QVariant::fromValue(m_message.createdAt.toTimestamp())}};
    }

    static QVariantMap withPayload(QVariantMap doc, const QVariantMap &payload)
    {
        for (auto it = payload.constBegin(); it != payload.constEnd(); ++it)
            doc.insert(it.key(), it.value());
        return doc;
    }

    // Content of 600000 ASCII characters gives pieces of 256000, 256000 and 88000 bytes. Piece 0
    // goes under "content" in the primary document if it fits there, otherwise into a part like
    // the others; pieces 1 and 2 become content parts with their index and a total of 3.
    void packContent()
    {
        if (m_message.content.isEmpty()) {
            QVariantMap candidate = _primary;
            candidate.insert(QStringLiteral("content"), QString());
            if (primaryFits(candidate))
                _primary = candidate;
            return;
        }
        const QStringList pieces = MessageFirestoreOverflowHelper::splitText(m_message.content);
        for (int i = 0; i < pieces.size(); ++i) {
            if (i == 0) {
                QVariantMap candidate = _primary;
                candidate.insert(QStringLiteral("content"), pieces.first());
                if (primaryFits(candidate)) {
                    _primary = candidate;
                    continue;
                }
            }
            const QVariantMap part{{QStringLiteral("index"), i},
                                   {QStringLiteral("total"), pieces.size()},
                                   {QStringLiteral("text"), pieces.at(i)}};
            addToOverflow({{OverflowKeys::contentPart, part}});
        }
    }

    // Tries the whole text in the primary document, then each piece as a fragment there before
    // using a part. A short last piece can thus land in the primary document while earlier ones
    // sit in parts; path and index restore the order. An empty text still yields one empty
    // fragment, which keeps its path.
    void packBaseline(const QString &path, const QString &text)
    {
        {
            QVariantMap candidate = _primary;
            QVariantMap baselines = candidate.value(QStringLiteral("fileBaselines")).toMap();
            baselines.insert(path, text);
            candidate.insert(QStringLiteral("fileBaselines"), baselines);
            if (primaryFits(candidate)) {
                _primary = candidate;
                return;
            }
        }
        const QStringList pieces = MessageFirestoreOverflowHelper::splitText(text);
        for (int j = 0; j < pieces.size(); ++j) {
            const QVariantMap fragment{{QStringLiteral("path"), path},
                                       {QStringLiteral("index"), j},
                                       {QStringLiteral("total"), pieces.size()},
                                       {QStringLiteral("text"), pieces.at(j)}};
            QVariantMap candidate = _primary;
            QVariantList fragments = candidate.value(OverflowKeys::fileBaselineFragments).toList();
            fragments.append(fragment);
            candidate.insert(OverflowKeys::fileBaselineFragments, fragments);
            if (primaryFits(candidate)) {
                _primary = candidate;
                continue;
            }
            addToOverflow({{OverflowKeys::fileBaselineFragments, QVariantList{fragment}}});
        }
    }

    void addToOverflow(const QVariantMap &payload)
    {
        // contentPart holds a single map, so a second one in the same document would overwrite the
        // first and lose text. Fragments form a list and can share a part with each other and with
        // one content piece.
        const bool secondContentPart = m_filling && payload.contains(OverflowKeys::contentPart) &&
                                       m_payload.contains(OverflowKeys::contentPart);
        if (m_filling && !secondContentPart) {
            const QVariantMap merged = mergePayload(m_payload, payload);
            const QVariantMap candidate = withPayload(*m_filling, merged);
            if (partFits(candidate)) {
                m_filling = candidate;
                m_payload = merged;
                return;
            }
        }
        flushOverflowDoc();
        const QVariantMap fresh = withPayload(overflowHead(), payload);
        // A piece within pieceMaxBytes can still fail here: head and link take room, and JSON
        // escaping doubles quotation marks and backslashes, so 256000 quotation marks measure
        // 512000 bytes.
        if (!partFits(fresh))
            throw OrvaneError(
                QStringLiteral("MessageFirestoreOverflowHelper: single overflow chunk exceeds doc budget"));
        m_filling = fresh;
        m_payload = payload;
    }

    void flushOverflowDoc()
    {
        if (!m_filling)
            return;
        m_parts.append({partId(m_counter), *m_filling});
        ++m_counter;
        m_filling.reset();
        m_payload.clear();
    }

    void linkOverflowDocs()
    {
        // The last part is still in m_filling and would be lost without this flush. It gets no
        // link, which is how readers find the end of the chain. partFits has already reserved the
        // room for the links added below.
        flushOverflowDoc();
        for (int i = 0; i + 1 < m_parts.size(); ++i)
            m_parts[i].data.insert(OverflowKeys::overflowNextPartId, m_parts.at(i + 1).id);
        if (!m_parts.isEmpty())
            _primary.insert(OverflowKeys::overflowNextPartId, m_parts.first().id);
    }

    // Held by reference, so the message must outlive the packer.
    const MessageModel &m_message;
    QVariantMap _primary;
    QList<MessageFirestoreOverflowDoc> m_parts;
    int m_counter = 0;
    // The open part: the overflow head plus m_payload. The payload is kept apart so that new
    // fragments can be merged into it; both are set and cleared together.
    std::optional<QVariantMap> m_filling;
    QVariantMap m_payload;
};

// Groups fragments by path and joins each group by index, so pieces arriving as 2, 0, 1 are joined
// as 0, 1, 2. Equal indexes keep their arrival order and are both joined. The result replaces an
// entry already present for that path.
void mergeBaselineFragments(const QVariantList &fragments, QMap<QString, QString> &baselines)
{
    QMap<QString, QList<std::pair<qint64, QString>>> byPath;
    for (const QVariant &element : fragments) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap fragment = element.toMap();
        const QString path = overflowText(fragment.value(QStringLiteral("path")));
        if (path.isEmpty())
            continue;
        byPath[path].append({overflowIndex(fragment.value(QStringLiteral("index"))),
                             overflowText(fragment.value(QStringLiteral("text")))});
    }
    for (auto it = byPath.begin(); it != byPath.end(); ++it) {
        std::stable_sort(it->begin(), it->end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QString joined;
        for (const auto &piece : *it)
            joined += piece.second;
        baselines.insert(it.key(), joined);
    }
}

} // namespace

MessageFirestoreSavePlan MessageFirestoreOverflowHelper::splitMessage(const MessageModel &message)
{
    return MessageDocPacker(message).build();
}

MessageModel MessageFirestoreOverflowHelper::mergeFromMaps(const QList<QVariantMap> &overflowParts,
                                                           const QVariantMap &primary)
{
    MessageModel message = MessageModel::fromMap(primary, false);
    message.overflowNextPartId = overflowNextPartIdFromMap(primary);
    message.isOverflowPart = false;
    message.parentMessageId.reset();

    QMap<QString, QString> baselines = message.fileBaselines;
    QMap<qint64, QString> pieces;
    if (!message.content.isEmpty())
        pieces.insert(0, message.content);
    QVariantList fragments;

    QList<QVariantMap> maps{primary};
    maps.append(overflowParts);
    for (const QVariantMap &map : maps) {
        if (const auto whole = readMap(map, QStringLiteral("fileBaselines"))) {
            for (auto it = whole->constBegin(); it != whole->constEnd(); ++it)
                baselines.insert(it.key(), MessageDocJson::valueText(it.value()));
        }
        if (const auto list = readList(map, OverflowKeys::fileBaselineFragments))
            fragments.append(*list);
        if (const auto part = readMap(map, OverflowKeys::contentPart)) {
            pieces.insert(overflowIndex(part->value(QStringLiteral("index"))),
                          overflowText(part->value(QStringLiteral("text"))));
        }
    }
    if (!fragments.isEmpty())
        mergeBaselineFragments(fragments, baselines);
    message.fileBaselines = baselines;
    if (!pieces.isEmpty()) {
        QString content;
        // QMap walks its keys in ascending order, so pieces are joined by index whatever order the
        // parts came in; a missing index simply adds nothing.
        for (const QString &piece : std::as_const(pieces))
            content += piece;
        message.content = content;
    }
    return message;
}

qint64 MessageFirestoreOverflowHelper::estimateDocBytes(const QVariantMap &map)
{
    return MessageDocJson::encode(map).size();
}

std::optional<QString> MessageFirestoreOverflowHelper::overflowNextPartIdFromMap(const QVariantMap &map)
{
    const QVariant value = map.value(OverflowKeys::overflowNextPartId);
    // This test must precede valueText, whose "null" would be taken for a part id. A missing key
    // lands here too and marks the end of the chain.
    if (MessageDocJson::isNull(value))
        return std::nullopt;
    // The link names a document id exactly as the writer made it from the
    // message id, blanks included; trimming it would lose the chain of a
    // message whose id starts or ends with a blank. A blank link is none.
    const QString id = MessageDocJson::valueText(value);
    if (id.trimmed().isEmpty())
        return std::nullopt;
    return id;
}

bool MessageFirestoreOverflowHelper::isOverflowPartMap(const QVariantMap &map)
{
    return readBoolOr(map, OverflowKeys::isOverflowPart, false);
}

QStringList MessageFirestoreOverflowHelper::splitText(const QString &text)
{
    // Byte offset of every character boundary; a surrogate pair is one
    // character of four bytes, a lone surrogate encodes as three.
    std::vector<qsizetype> unitAt{0};
    // Both vectors share an index: entry k is the position after k characters, in UTF-16 units for
    // cutting and in UTF-8 bytes for the budget. Characters of 1, 2 and 4 bytes in turn give
    // unitAt 0, 1, 2, 4 and bytesAt 0, 1, 3, 7.
    std::vector<qint64> bytesAt{0};
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t unit = text.at(i).unicode();
        qsizetype width = 1;
        qint64 bytes = 3;
        if (unit < 0x80)
            bytes = 1;
        else if (unit < 0x800)
            bytes = 2;
        else if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            width = 2;
            bytes = 4;
        }
        i += width;
        unitAt.push_back(i);
        bytesAt.push_back(bytesAt.back() + bytes);
    }
    if (bytesAt.back() <= pieceMaxBytes)
        return {text};

    QStringList pieces;
    std::size_t start = 0;
    const std::size_t last = bytesAt.size() - 1;
    while (start < last) {
        // Furthest boundary within the budget, but at least one character on.
        const auto limit = std::upper_bound(bytesAt.begin() + start, bytesAt.end(), bytesAt[start] + pieceMaxBytes);
        // upper_bound finds the first boundary past the budget, so the one before it is the last
        // that fits. With 86000 characters of three bytes, the first piece ends after 85333 of
        // them (255999 bytes) and the second takes the remaining 667.
        std::size_t end = std::size_t(limit - bytesAt.begin()) - 1;
        // Guarantees progress: were pieceMaxBytes smaller than one character, end would equal
        // start and the loop would not finish.
        end = std::max(end, start + 1);
        pieces.append(text.mid(unitAt[start], unitAt[end] - unitAt[start]));
        start = end;
    }
    return pieces;
}

} // namespace orvane
