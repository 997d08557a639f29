#pragma once

#include <QString>

namespace orvane {

// A file the user picked to attach to a prompt.
struct ChatPickedFile {
    QString name;
    QString path;
    QString mimeType;
    qint64 sizeBytes = 0;

    friend bool operator==(const ChatPickedFile &, const ChatPickedFile &) = default;
};

} // namespace orvane
