#pragma once

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>
#include <QString>

#include <optional>

class QVBoxLayout;

namespace orvane {

class ControllerAiAssistant;
class OrvaneButton;
class OrvaneTextController;
class OrvaneTextField;

// The plan card under the reply that owns the chat's stored plan: its prose,
// its checklist with tick boxes, an editor for the whole text, and the two
// buttons that send it back to be built. It edits only the stored plan; the
// reply's own text never changes. Under any other reply it takes no room.
class AiPlanCanvasWidget : public QFrame {
    Q_OBJECT
public:
    AiPlanCanvasWidget(ControllerAiAssistant &assistant, const QString &messageId, QWidget *parent = nullptr);

    bool isEditing() const { return _editing; }

    void _ensureEditView();

    void _enterEdit();
    void _saveEdit();
    void _cancelEdit();
    QCoro::Task<void> _build(bool parallel);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Watched {
        bool canBuild = false;
        std::optional<QString> body;
        bool busy = false;
        bool operator==(const Watched &) const = default;
    };
    Watched _read() const;
    void _onAssistantChanged();
    void _refresh();
    void _rebuildReadView();

    QPointer<ControllerAiAssistant> m_assistant;
    QString m_messageId;
    bool _editing = false;
    Watched m_watched;

    OrvaneButton *m_editLink = nullptr;
    QWidget *m_readView = nullptr;
    QVBoxLayout *m_readLayout = nullptr;
    QWidget *m_editView = nullptr;
    OrvaneTextController *_editController = nullptr;
    OrvaneTextField *m_editField = nullptr;
};

} // namespace orvane
