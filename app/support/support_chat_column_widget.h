#pragma once

#include "app/project/project_model.h"
#include "app/remote/chat_pending_attachment_model.h"
#include "app/support/support_message_model.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

namespace orvane {

class ControllerSupport;
class OrvaneButton;
class OrvaneTextController;
class OrvaneTextField;

// The conversation of the selected ticket at the right of the support desk:
// header (with the status menu for staff), the reply-lock banner or the
// closed note, the messages, and the composer. It sends nothing itself;
// every action goes back to the screen or to the desk controller.
class SupportChatColumnWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBubbleWidth = 480;
    static constexpr int kBriefingWidth = 520;
    // The composer frame eases into and out of its focus and hover tints.
    static constexpr qint64 kComposerTintMs = 140;

    struct Inputs {
        bool staffMode = false;
        std::optional<ProjectModel> resolvedProject;
        QList<ChatPendingAttachmentModel> pendingAttachments;
    };
    struct Actions {
        std::function<void()> pickAttachments;
        std::function<void(const QString &attachmentId)> removeAttachment;
        std::function<void()> send;
        std::function<void(const QStringList &paths)> pastePaths;
        std::function<void(const ProjectModel &project)> startConversation;
        // Staff only.
        std::function<void()> openSelectedProject;
        // A sentence to show (a failed status change).
        std::function<void(const QString &text)> notify;
    };

    // `composerText` belongs to the screen and outlives the column.
    SupportChatColumnWidget(ControllerSupport &controller, OrvaneTextController *composerText, Actions actions,
                            QWidget *parent = nullptr);

    void setInputs(Inputs inputs);

    // Whether the composer takes a message at all, and whether what it holds
    // can go now.
    bool isComposerEnabled() const { return m_composerEnabled; }
    bool canSend() const;

    OrvaneTextField *composerField() const { return m_field; }
    // The composer frame's border as painted now (part-way while it eases).
    QColor composerFrameBorder() const;
    OrvaneButton *sendButton() const { return m_send; }
    OrvaneButton *attachButton() const { return m_attach; }
    OrvaneButton *statusMenuButton() const { return m_statusMenu; }
    OrvaneButton *newMessageButton() const { return m_newMessage; }
    QLabel *lockBanner() const { return m_banner; }
    QScrollArea *messageList() const { return m_messages; }

    // What the lock banner reads for a holder's name.
    static QString lockBannerText(const QString &holderName);

private:
    void rebuild();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildMessageList(QWidget *parent);
    QWidget *buildMessageRow(const SupportMessageModel &message, QWidget *parent);
    QWidget *buildBriefing(const SupportMessageModel &message, QWidget *parent);
    QWidget *buildComposer(QWidget *parent);
    void refreshSendState();
    void openStatusMenu();
    QCoro::Task<bool> handleClipboardPaste();

    ControllerSupport &m_controller;
    OrvaneTextController *m_composerText;
    Actions m_actions;
    Inputs m_inputs;
    QWidget *m_body = nullptr;
    QWidget *m_composer = nullptr;
    bool m_composerEnabled = false;
    OrvaneTextField *m_field = nullptr;
    QWidget *m_composerFrame = nullptr;
    OrvaneButton *m_send = nullptr;
    OrvaneButton *m_attach = nullptr;
    OrvaneButton *m_statusMenu = nullptr;
    OrvaneButton *m_newMessage = nullptr;
    QLabel *m_banner = nullptr;
    QScrollArea *m_messages = nullptr;
};

} // namespace orvane
