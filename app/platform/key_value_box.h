#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvane {

// A local key-value box: text keys to JSON values, kept in memory and saved
// whole to "<folder>/<name>.gs" (UTF-8 JSON) in the background, one save at a
// time, with a copy in "<name>.bak" refreshed after each save.
//
// Reads and writes act on the memory map at once. A save replaces the file
// atomically, so a crash leaves either the old or the new file. On opening,
// a main file that does not parse is replaced by the backup; when neither
// parses the bad file is moved aside ("<name>.gs.corrupt-<ms>") and the box
// starts empty, so one damaged file never disables local storage for good.
// The folder is made private to the user (0700) and the files 0600.
//
// Save failures are logged and passed to LocalStoreErrors; the data stays in
// memory and the next write (or flush()) tries again.
class KeyValueBox {
public:
    static inline const QString fileExtension = QStringLiteral(".gs");
    static inline const QString backupExtension = QStringLiteral(".bak");

    // Opens the box, creating the folder and an empty file when missing.
    // Throws a FileSystemException when the folder cannot be made or the
    // file cannot be read or created.
    static QCoro::Task<std::shared_ptr<KeyValueBox>> open(QString name, QString folder);

    ~KeyValueBox();
    KeyValueBox(const KeyValueBox &) = delete;
    KeyValueBox &operator=(const KeyValueBox &) = delete;

    QString name() const;
    QString filePath() const;
    QString backupPath() const;

    bool hasData(const QString &key) const;
    // The stored value; an invalid QVariant when the key is absent and a
    // QVariant holding nullptr when the stored value is JSON null.
    QVariant read(const QString &key) const;
    // Throws an ArgumentError, storing nothing, for a value JSON cannot hold.
    void write(const QString &key, const QVariant &value);
    void remove(const QString &key);
    QStringList getKeys() const;
    QVariantMap getValues() const;
    // Removes every key.
    void erase();

    // Waits until everything written so far has been saved (starting a save
    // when one is due); true when the last save succeeded.
    QCoro::Task<bool> flush();
    bool isSaving() const;

private:
    struct State;
    explicit KeyValueBox(std::shared_ptr<State> state);
    void scheduleSave();

    std::shared_ptr<State> m_state;
};

} // namespace orvane
