#include "app/account/delete_account_dialog.h"

#include "app/account/account_hooks.h"
#include "app/account/account_screen_text.h"
#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <vector>

namespace orvane {

namespace {

constexpr QRgb kDeleteRed = 0xFFEF4444;

QLabel *deletionText(const QString &text, QWidget *parent, QRgb color, double size, int weight = 400)
{
    QLabel *label = accountScreenLabel(text, parent, color, Qt::AlignLeft, true);
    label->setFont(orvaneFont(size, weight));
    return label;
}

QString firebaseSubtitle(const LinkedFirebaseProject &linked)
{
    const QString name = linked.displayName.value_or(QString()).trimmed();
    return name.isEmpty() ? linked.projectId : name + QStringLiteral(" · ") + linked.projectId;
}

} // namespace

DeleteAccountDialog::DeleteAccountDialog(OrvaneModalRoute *route, bool askDeleteLocalFiles,
                                         QList<AccountProjectRef> projects, QWidget *parent)
    : QWidget(parent), m_route(route), m_askDeleteLocalFiles(askDeleteLocalFiles)
{
    setObjectName(QStringLiteral("DeleteAccountDialog"));
    for (AccountProjectRef &project : projects) {
        Entry entry;
        entry.project = std::move(project);
        entry.deleteLocalFiles = !askDeleteLocalFiles;
        m_entries.append(std::move(entry));
    }
    m_bodyLayout = new QVBoxLayout(this);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_body = nullptr;
    FilledButtonOptions red;
    red.backgroundColor = rgba(kDeleteRed);
    m_deleteButton = new OrvaneButton(QString(), ThemeHelper::orvaneFilledButtonStyle(red));
    m_deleteButton->setObjectName(QStringLiteral("deleteAccountButton"));
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] {
        if (m_countdown > 0 || !m_route)
            return;
        m_route->pop(QVariant::fromValue(buildResult()));
    });
    spawn(_loadFirebaseMetadata(), QStringLiteral("DeleteAccountDialog.loadFirebaseMetadata"));
    m_timer = Clock::instance().periodic(1000, this, [this](const TimerHandle &timer) {
        if (m_countdown < 1) {
            TimerHandle(timer).cancel();
            return;
        }
        --m_countdown;
        render();
    });
    render();
}

DeleteAccountDialog::~DeleteAccountDialog() { m_timer.cancel(); }

QString DeleteAccountDialog::bannerText() const
{
    const qsizetype n = m_entries.size();
    if (n == 0)
        return QStringLiteral("Your account will be permanently deleted. This cannot be undone.");
    return QStringLiteral("Your account and all %1 %2 will be permanently removed from Orvane Vivodur. This cannot be undone.")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("project") : QStringLiteral("projects"));
}

QString DeleteAccountDialog::explanationText() const
{
    bool anyOptions = false;
    for (const Entry &entry : m_entries)
        anyOptions = anyOptions || entry.hasCleanupOptions();
    if (!m_loading && !anyOptions)
        return QStringLiteral("Each project will be removed from the cloud.");
    if (m_askDeleteLocalFiles)
        return QStringLiteral(
            "Each project is removed from the cloud. Choose whether to also delete local files or linked cloud projects.");
    return QStringLiteral(
        "Each project is removed from the cloud and from this device. Choose whether to also delete linked cloud projects.");
}

DeleteAccountDialogResult DeleteAccountDialog::buildResult() const
{
    DeleteAccountDialogResult result;
    for (const Entry &entry : m_entries) {
        DeleteAccountProjectCleanup cleanup;
        cleanup.projectId = entry.project.id;
        cleanup.deleteLocalFiles = m_askDeleteLocalFiles ? entry.deleteLocalFiles : true;
        cleanup.deleteFirebase = entry.deleteLinkedProject;
        if (entry.linked)
            cleanup.firebaseProjectId = entry.linked->projectId;
        result.cleanups.append(cleanup);
    }
    return result;
}

void DeleteAccountDialog::toggleOption(int index, bool linkedProject)
{
    if (index < 0 || index >= m_entries.size())
        return;
    bool &flag = linkedProject ? m_entries[index].deleteLinkedProject : m_entries[index].deleteLocalFiles;
    flag = !flag;
    render();
}

QCoro::Task<void> DeleteAccountDialog::_resolveEntry(int index)
{
    QPointer<DeleteAccountDialog> self(this);
    const AccountProjectRef project = m_entries[index].project;
    try {
        auto lookup = FirebaseProjectSetupHelper::resolveLinkedFirebaseProject(project.localDiskPath, project.id);
        const QString what = QStringLiteral("linked project");
        auto bounded = withTimeout(std::move(lookup), linkedProjectCheckTimeoutMs, what);
        std::optional<LinkedFirebaseProject> linked = co_await std::move(bounded);
        if (self && linked)
            m_entries[index].linked = linked;
    } catch (...) {
        log(QStringLiteral("Delete account: linked project check failed for ") + project.id + QStringLiteral(" — ")
            + errorText(std::current_exception()));
    }
}

QCoro::Task<void> DeleteAccountDialog::_loadFirebaseMetadata()
{
    QPointer<DeleteAccountDialog> self(this);
    std::vector<QCoro::Task<void>> checks;
    for (int i = 0; i < m_entries.size(); ++i)
        checks.push_back(_resolveEntry(i));
    for (auto &check : checks)
        co_await std::move(check);
    if (!self)
        co_return;
    m_loading = false;
    render();
}

QWidget *DeleteAccountDialog::projectRow(int index)
{
    const Entry &entry = m_entries[index];
    const double small = CustomTextSize::size11(this);
    const double regular = CustomTextSize::size13(this);
    auto *row = new QWidget;
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 8, 0, 8);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(row);
    icon->setFixedSize(32, 32);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("folder"), 20, rgba(OrvaneColors::mutedText), devicePixelRatioF()));
    head->addWidget(icon);
    auto *name = deletionText(QString(), row, OrvaneColors::text, regular, 500);
    name->setWordWrap(false);
    name->setText(name->fontMetrics().elidedText(entry.project.name, Qt::ElideRight, 320));
    head->addWidget(name, 1);
    head->addWidget(deletionText(QStringLiteral("Cloud"), row, OrvaneColors::mutedText, small, 500));
    column->addLayout(head);

    const bool localAsked = m_askDeleteLocalFiles && entry.hasLocalFiles();
    auto option = [&](const QString &iconName, QRgb iconColor, const QString &title, const QString &subtitle,
                      bool checked, bool linkedProject) {
        auto *box = new QWidget;
        auto *line = new QHBoxLayout(box);
        auto *mark = new QLabel(box);
        mark->setPixmap(OrvaneIcons::pixmap(iconName, 18, rgba(iconColor), devicePixelRatioF()));
        line->addWidget(mark);
        auto *texts = new QVBoxLayout;
        texts->addWidget(deletionText(title, box, OrvaneColors::text, regular));
        auto *sub = deletionText(subtitle, box, OrvaneColors::mutedText, small);
        sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2);
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        auto *check = new QCheckBox(box);
        check->setChecked(checked);
        check->setObjectName(linkedProject ? QStringLiteral("linkedProjectCheck") : QStringLiteral("localFilesCheck"));
        QPointer<DeleteAccountDialog> self(this);
        connect(check, &QCheckBox::toggled, this, [self, index, linkedProject](bool value) {
            if (!self || index >= self->m_entries.size())
                return;
            bool &flag = linkedProject ? self->m_entries[index].deleteLinkedProject
                                       : self->m_entries[index].deleteLocalFiles;
            if (flag == value)
                return;
            flag = value;
            QMetaObject::invokeMethod(self.data(), [self] { if (self) self->render(); }, Qt::QueuedConnection);
        });
        line->addWidget(check);
        auto *ink = new OrvaneInkWell(box);
        ink->setBorderRadius(8);
        ink->setProperty("checked", checked);
        connect(ink, &OrvaneInkWell::tapped, this, [self, index, linkedProject] {
            if (self)
                QMetaObject::invokeMethod(self.data(), [self, index, linkedProject] {
                    if (self)
                        self->toggleOption(index, linkedProject);
                }, Qt::QueuedConnection);
        });
        return ink;
    };
    if (localAsked)
        column->addWidget(option(QStringLiteral("folder"), OrvaneColors::mutedText, QStringLiteral("Delete local files"),
                                 QStringLiteral("Removes the folder on this device"), entry.deleteLocalFiles, false));
    if (m_loading && !localAsked)
        column->addWidget(new OrvaneShimmerText(QStringLiteral("Checking linked services…"), row));
    if (entry.hasLinkedFirebase())
        column->addWidget(option(QStringLiteral("cloud"), OrvaneColors::accent, QStringLiteral("Delete linked cloud project"),
                                 firebaseSubtitle(*entry.linked), entry.deleteLinkedProject, true));
    else if (m_loading && localAsked)
        column->addWidget(new OrvaneShimmerText(QStringLiteral("Checking linked cloud project…"), row));
    return row;
}

void DeleteAccountDialog::render()
{
    m_deleteButton->setEnabled(m_countdown <= 0);
    m_deleteButton->setText(m_countdown > 0 ? QStringLiteral("Delete account (%1s)").arg(m_countdown)
                                            : QStringLiteral("Delete account"));
    if (m_body) {
        m_bodyLayout->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    auto *banner = new QWidget(m_body);
    banner->setObjectName(QStringLiteral("deleteAccountBanner"));
    banner->setStyleSheet(QStringLiteral("#deleteAccountBanner { background: rgba(242, 102, 35, 30); border-radius: 8px; }"));
    auto *bannerRow = new QHBoxLayout(banner);
    auto *warning = new QLabel(banner);
    warning->setPixmap(OrvaneIcons::pixmap(QStringLiteral("warning"), 18, rgba(OrvaneColors::accent), devicePixelRatioF()));
    bannerRow->addWidget(warning, 0, Qt::AlignTop);
    bannerRow->addWidget(deletionText(bannerText(), banner, OrvaneColors::text, CustomTextSize::size13(this)), 1);
    column->addWidget(banner);
    if (!m_entries.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(deletionText(QStringLiteral("Projects"), m_body, OrvaneColors::text, CustomTextSize::size13(this), 600));
        column->addWidget(deletionText(explanationText(), m_body, OrvaneColors::mutedText, CustomTextSize::size12(this)));
        for (int i = 0; i < m_entries.size(); ++i) {
            if (i > 0) {
                auto *divider = new QWidget(m_body);
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background: rgba(213,210,208,43);"));
                column->addWidget(divider);
            }
            column->addWidget(projectRow(i));
        }
    }
    m_bodyLayout->addWidget(m_body);
}

QCoro::Task<std::optional<DeleteAccountDialogResult>> deleteAccountPopup(QWidget *context)
{
    const bool ask = appContainer().read<ControllerAccount>().canLoadExistingProject();
    const auto &listProjects = AccountHooks::installed().loadedProjects;
    const QList<AccountProjectRef> projects = listProjects ? listProjects() : QList<AccountProjectRef>();
    DialogBuilder builder = [ask, projects](OrvaneModalRoute *route) -> QWidget * {
        auto *dialog = new DeleteAccountDialog(route, ask, projects);
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("Delete Account");
        options.icon = QStringLiteral("person_off");
        options.iconColor = rgba(kDeleteRed);
        options.maxWidth = 520;
        options.maxHeight = 560;
        options.scrollable = true;
        options.content = dialog;
        options.actions = QList<QWidget *>{dialog->deleteButton()};
        return new OrvaneDialogShell(options);
    };
    AppDialogOptions dialogOptions;
    dialogOptions.routeSettings = QStringLiteral("DeleteAccountDialog");
    const std::optional<QVariant> value = co_await showAppDialog(context, builder, dialogOptions);
    if (!value || !value->canConvert<DeleteAccountDialogResult>())
        co_return std::nullopt;
    co_return value->value<DeleteAccountDialogResult>();
}

} // namespace orvane
