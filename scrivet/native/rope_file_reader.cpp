/*
 * Streams a file into a rope through a RopeTreeBuilder, reading straight into memory the builder
 * lends out. The first three bytes are read apart to decide whether they are a byte-order mark or
 * text. After that, space, read and commit repeat until a read returns nothing, and finish hands
 * over the tree. Invalid UTF-8 reported by the builder is turned into a format error that names
 * the path.
 */
#include "scrivet/native/rope_file_reader.h"

#include "scrivet/core/scrivet_error.h"

#include <QFile>

#include <cstring>

namespace orvane {

namespace {

// One read's worth: small enough that its bytes are still in the cache when
// they are checked, large enough that the calls cost nothing.
constexpr std::size_t kFileReaderPiece = std::size_t(256) << 10;
constexpr char kFileReaderMark[] = "\xEF\xBB\xBF";
// Kept apart from the array's size, which is 4 because of the terminating zero.
constexpr qint64 kFileReaderMarkBytes = 3;

} // namespace

RopeTree RopeFileReader::read(const QString &path, std::size_t blockBytes, bool *byteOrderMark)
{
    QFile file(path);
    // Unbuffered: the reads go straight into the rope's blocks.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw ScrivetError(ScrivetError::Kind::FileSystem,
                           QStringLiteral("Cannot open file, path = '%1' (%2)").arg(path, file.errorString()));
    }
    const auto readFailure = [&] {
        return ScrivetError(ScrivetError::Kind::FileSystem,
                            QStringLiteral("Cannot read file, path = '%1' (%2)").arg(path, file.errorString()));
    };
    RopeTreeBuilder builder(blockBytes, file.size());
    qint64 skipped = 0;
    try {
        char head[kFileReaderMarkBytes];
        const qint64 headBytes = file.read(head, kFileReaderMarkBytes);
        if (headBytes < 0)
            throw readFailure();
        // A file shorter than the mark goes to the builder as text, and an empty one appends
        // nothing.
        if (headBytes == kFileReaderMarkBytes && std::memcmp(head, kFileReaderMark, std::size_t(headBytes)) == 0)
            skipped = headBytes;
        else
            builder.append(std::string_view(head, std::size_t(headBytes)));
        for (;;) {
            const std::span<char> room = builder.space(kFileReaderPiece);
            const qint64 got = file.read(room.data(), qint64(room.size()));
            if (got < 0)
                throw readFailure();
            if (got == 0)
                break;
            // A read may fill less than the room offered, so just the bytes received are
            // committed.
            builder.commit(std::size_t(got));
        }
        RopeTree tree = builder.finish();
        // Set only once the whole read has succeeded; when an error is thrown the caller's flag is
        // untouched.
        if (byteOrderMark)
            *byteOrderMark = skipped > 0;
        return tree;
    } catch (const RopeTreeBuilder::InvalidUtf8 &e) {
        // The builder never saw the mark, so its position is moved on by the skipped bytes: 5
        // becomes 8 in a file with a mark.
        const RopeTreeBuilder::InvalidUtf8 inFile(e.position() + skipped);
        throw ScrivetError(ScrivetError::Kind::Format,
                           QStringLiteral("Failed to decode data using encoding 'utf-8', path = '%1' (%2)")
                               .arg(path, QString::fromUtf8(inFile.what())));
    }
}

} // namespace orvane
