#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvane {

// A column of a streaming reply's views, one per entry. A stream only adds
// entries at the end or grows its last one, so a refresh keeps every view
// up to the first entry whose key changed and makes only the ones after it:
// a reply with hundreds of entries costs one or two new views per delta,
// not all of them.
class AiStreamKeyedColumnWidget : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        // Equal keys at the same place mean the kept view still shows the entry.
        QString key;
        int spaceBefore = 0;
        int spaceAfter = 0;
    };
    using Maker = std::function<QWidget *(int index, QWidget *parent)>;

    explicit AiStreamKeyedColumnWidget(QWidget *parent = nullptr);

    // Returns how many views were made anew.
    int refresh(const QList<Entry> &entries, const Maker &maker);

    int count() const { return int(m_shown.size()); }
    QWidget *viewAt(int index) const { return m_shown.at(index).view; }

private:
    struct Shown {
        Entry entry;
        QWidget *view = nullptr;
        // Layout items this entry added: its gaps and its view.
        int items = 0;
    };

    QVBoxLayout *m_layout;
    QList<Shown> m_shown;
};

} // namespace orvane
