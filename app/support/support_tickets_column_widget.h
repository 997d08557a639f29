#pragma once

#include "app/project/project_model.h"
#include "app/support/support_ticket_model.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace orvane {

class ControllerSupport;
class SupportTileButton;

// The middle column of the support desk: every customer ticket for staff
// (with a status filter), the customer's own conversations otherwise.
// Scrolling near the end asks for the next page, coming back to the top or
// pulling past it reloads the first page; both are spaced out so a stream
// of scroll updates asks at most once per interval.
class SupportTicketsColumnWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStaffWidth = 340;
    static constexpr int kClientWidth = 260;
    static constexpr int kLoadMoreSpacingMs = 400;
    static constexpr int kReloadSpacingMs = 2000;
    static constexpr int kNearEnd = 160;

    struct Inputs {
        bool staffMode = false;
        QList<ProjectModel> projects;
        std::optional<ProjectModel> resolvedProject;
        QList<SupportTicketModel> tickets;
        std::optional<QString> selectedTicketId;
    };
    // What the screen does itself; selecting, paging and filtering go to the
    // desk controller directly.
    struct Actions {
        // Staff only.
        std::function<void(const QString &projectId)> openProject;
    };

    SupportTicketsColumnWidget(ControllerSupport &controller, Actions actions, QWidget *parent = nullptr);

    // Rebuilds header and rows; the scroll position and the spacing times stay.
    void setInputs(Inputs inputs);

    // One scroll update: `offset` of at most `maxOffset`.
    void onScrollUpdate(int offset, int maxOffset);
    // A pull past the top edge.
    void onOverscrollTop();

    QScrollArea *scrollArea() const { return m_scroll; }
    const QList<SupportTileButton *> &rows() const { return m_rows; }

    // A row's time: hour and minute the same day count, the weekday within a
    // week, else month and day.
    static QString formatTime(const QDateTime &time, const QDateTime &now);
    // The row's count: the staff count for staff, the owner's otherwise.
    static qint64 unreadCountFor(const SupportTicketModel &ticket, bool staffMode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildRow(const SupportTicketModel &ticket, QWidget *parent);
    void requestMore();
    void requestReload();

    ControllerSupport &m_controller;
    Actions m_actions;
    Inputs m_inputs;
    QWidget *m_header = nullptr;
    QScrollArea *m_scroll;
    QList<SupportTileButton *> m_rows;
    int m_lastOffset = 0;
    std::optional<qint64> m_lastLoadMoreMs;
    std::optional<qint64> m_lastReloadMs;
};

} // namespace orvane
