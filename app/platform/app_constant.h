#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>

namespace orvane {

// The one table of fixed values: product name, hosted-service settings,
// document-store paths, shared field names, local keys, limits and time-outs.
// Every area reads its values here so that a value changes in one place.
//
// Addresses, identifiers and secrets of hosted services are deployment
// settings: the functions below read them through AppSettings on every call,
// with the built-in default given here. Secrets default to empty, and an
// empty secret turns off the feature that needs it. Secrets must never reach
// a log line or the screen; secretSettingNames() lists them for code that
// shows or dumps settings.
//
// All durations are std::chrono::milliseconds, so .count() is always
// milliseconds; byte sizes use 1 MiB = 1,048,576 bytes.
class AppConstant {
public:
    using Ms = std::chrono::milliseconds;

    // ---- Product and hosted-service settings -------------------------------
    static inline const QString productName = QStringLiteral("Orvane Vivodur");

    static QString ga4MeasurementId();
    static QString ga4WindowsApiSecret(); // secret
    // Base address (https) of the measurement service's collect endpoint.
    static QString ga4CollectBaseUrl();
    static QString termsOfUseUrl();
    static QString privacyPolicyUrl();
    static QString storageBucket();
    // Host of the file store's REST download interface.
    static QString fileStoreDownloadHost();
    static QString macInstallerDownloadToken();     // secret
    static QString windowsInstallerDownloadToken(); // secret
    static QString googleDesktopOAuthClientId();
    static QString googleOAuthClientId();
    static QString googleOAuthClientSecret(); // secret
    // The Firebase tools' installed-app OAuth client; both empty unless an
    // installation sets them (then the Firebase sign-in is not offered).
    static QString firebaseCliOAuthClientId();
    static QString firebaseCliOAuthClientSecret(); // secret
    // Base addresses (scheme and host) of the Google services the Firebase
    // tooling calls, each a setting with the published address as default.
    static QString googleAccountsBaseUrl();
    static QString googleOAuthTokenBaseUrl();
    static QString firebaseRemoteLoginBaseUrl();
    static QString firebaseManagementBaseUrl();
    static QString cloudResourceManagerBaseUrl();
    static QString identityToolkitBaseUrl();
    // The Identity Toolkit's ids of the Apple and Google sign-in providers.
    static QString identityToolkitAppleProviderId();
    static QString identityToolkitGoogleProviderId();
    // The domains after the project id of a project's two default hosting
    // sites, the Firebase app domain first.
    static QStringList firebaseHostingDomainSuffixes();
    // The Android SDK's published alias and password of every debug keystore.
    static QString androidDebugKeystoreAlias();
    static QString androidDebugKeystorePassword();
    // Host names the Firebase texts name and the console launcher opens.
    static QString firebaseConsoleHost();
    static QString googleCloudConsoleHost();
    // The domain after the project id in a legacy default storage bucket.
    static QString firebaseLegacyStorageBucketSuffix();
    // Base64 Ed25519 key that update archives must be signed with; empty
    // (the default) leaves self-update off.
    static QString selfUpdatePublicKey();
    // Host name looked up by the reachability check before back-end calls.
    static QString reachabilityProbeHost();
    // Connectivity probes: TCP connections to these addresses on this port.
    static QStringList reachabilityResolverAddresses();
    static quint16 reachabilityProbePort();
    // HTTPS addresses whose Date header gives the network time, in order.
    static QStringList networkTimeSources();

    // Endpoint of a named back-end function: the setting
    // "functionEndpoint.<name>" when set, else "functionsBaseUrl" + "/" +
    // name when a base is set, else empty (not configured).
    static QString backendFunctionEndpoint(const QString &functionName);
    // Every function of the catalogue with its endpoint.
    static QHash<QString, QString> backendFunctionEndpoints();
    static const QStringList &backendFunctionNames();
    static QString workspaceGatewayEndpoint();
    // Tokens the embedded back end grants a user record that has no balance
    // yet: the setting "embeddedStartingTokenBalance" (a whole number, 0 or
    // more), else 1,000,000.
    static qint64 embeddedStartingTokenBalance();
    // Domain under which published web builds are hosted, one site per
    // project ("<site>.<domain>").
    static QString hostedSitesDomain();
    // The same domain under the name the hosting screens use.
    static QString sitesDomain() { return hostedSitesDomain(); }
    // Host a user's CNAME record points at behind the system-managed edge.
    static QString sitesCnameTarget();
    // Origin host a proxied CNAME points at behind the user's own zone.
    static QString sitesOriginHost();
    // The product's public web domain, named by hosting and domain texts.
    static QString productDomain();
    // Origin (https) of the product's own token-checkout page, used when a
    // checkout reply names no page.
    static QString tokenCheckoutPageOrigin();

    static const QStringList &secretSettingNames();
    static bool isSecretSetting(const QString &settingName);

    // Visitor traffic a hosting plan includes per month: 100 GiB.
    static constexpr qint64 monthlyBandwidthAllowanceBytes = qint64(107374182400);

    static inline const QString macInstallerObjectName = QStringLiteral("latest-mac.dmg");
    static inline const QString windowsInstallerObjectName = QStringLiteral("latest-windows-setup.exe");

    // ---- Document-store collections and paths -----------------------------
    static inline const QString usersCollection = QStringLiteral("Users");
    static inline const QString errorsCollection = QStringLiteral("Errors");
    static inline const QString userErrorsSubcollection = QStringLiteral("Errors");
    static inline const QString supportRoot = QStringLiteral("Support");
    static inline const QString supportTicketsSegment = QStringLiteral("tickets");
    static inline const QString supportTicketsPath = QStringLiteral("Support/tickets/SupportTickets");
    static inline const QString supportMessagesSubcollection = QStringLiteral("Messages");
    static inline const QString productRoot = QStringLiteral("Product");
    static inline const QString roadmapSegment = QStringLiteral("roadmap");
    static inline const QString roadmapFeedbackPath = QStringLiteral("Product/roadmap/feedback");
    static inline const QString roadmapCommentsSubcollection = QStringLiteral("comments");
    static inline const QString changelogPath = QStringLiteral("Product/roadmap/changelog");
    static inline const QString notificationsCollection = QStringLiteral("Notifications");
    static inline const QString transactionHistoryPath = QStringLiteral("Billing/commerce/TransactionHistory");
    static inline const QString subscriptionsPath = QStringLiteral("Billing/commerce/Subscriptions");
    static inline const QString deployOrdersPath = QStringLiteral("Billing/commerce/DeployOrders");
    static inline const QString projectsCollection = QStringLiteral("Projects");
    static inline const QString chatsSubcollection = QStringLiteral("Chats");
    static inline const QString chatMessagesSubcollection = QStringLiteral("Messages");
    static inline const QString firebaseConfigSubcollection = QStringLiteral("FirebaseConfig");
    static inline const QString editorPresenceSubcollection = QStringLiteral("EditorPresence");
    static inline const QString gitRefsSubcollection = QStringLiteral("GitRefs");
    static inline const QString aiRoot = QStringLiteral("AI");
    static inline const QString agentSegment = QStringLiteral("agent");
    static inline const QString feedbackSegment = QStringLiteral("feedback");
    static inline const QString marketplaceCollection = QStringLiteral("Marketplace");
    static inline const QString releaseLibraryPath = QStringLiteral("Product/Releases/Library");

    // "Projects/" + project id.
    static QString projectDocumentPath(const QString &projectId);
    static QString projectSubcollectionPath(const QString &projectId, const QString &name);
    // The subcollections that exist under a project document, in deletion order.
    static const QStringList &knownProjectSubcollectionNames();
    // Support ticket messages: supportTicketsPath/<ticket>/Messages.
    static QString supportMessagesPath(const QString &ticketId);
    // Chat messages: Projects/<project>/Chats/<chat>/Messages.
    static QString chatMessagesPath(const QString &projectId, const QString &chatId);
    // Response feedback collection: AI/agent/feedback.
    static QString aiFeedbackPath();

    // ---- Document field names shared by several areas ----------------------
    struct UserFields {
        static inline const QString aiModelDiscountPercent = QStringLiteral("aiModelDiscountPercent");
        static inline const QString personalCursorApiKey = QStringLiteral("personalCursorApiKey");
        static inline const QString isBanned = QStringLiteral("isBanned");
        static inline const QString sessionId = QStringLiteral("sessionId");
        static inline const QString profile = QStringLiteral("profile");
        static inline const QString complete = QStringLiteral("complete");
        static inline const QString profileComplete = QStringLiteral("profileComplete");
        static inline const QString composerSettings = QStringLiteral("composerSettings");
        static inline const QString companyName = QStringLiteral("companyName");
        static inline const QString city = QStringLiteral("city");
        static inline const QString country = QStringLiteral("country");
        static inline const QString jobTitle = QStringLiteral("jobTitle");
        static inline const QString marketplaceEarningsUsd = QStringLiteral("marketplaceEarningsUsd");
        // The signed-in e-mail inside a user document (query path).
        static inline const QString providerEmailPath = QStringLiteral("userProvider.email");
    };

    // Fields of the "sales" map of a user document.
    struct SalesFields {
        static inline const QString map = QStringLiteral("sales");
        static inline const QString portfolioOwnerUid = QStringLiteral("portfolioOwnerUid");
        static inline const QString managerUid = QStringLiteral("managerUid");
        static inline const QString referralClaimedAt = QStringLiteral("referralClaimedAt");
        static inline const QString referralCode = QStringLiteral("referralCode");
        static inline const QString referralCodeExpiresAt = QStringLiteral("referralCodeExpiresAt");
        static inline const QString portfolioMemberCount = QStringLiteral("portfolioMemberCount");
        static inline const QString monthKey = QStringLiteral("monthKey");
        static inline const QString monthPurchaseVolumeUsd = QStringLiteral("monthPurchaseVolumeUsd");
        static inline const QString monthDailyVolumeUsd = QStringLiteral("monthDailyVolumeUsd");
        static inline const QString monthlyVolumeUsd = QStringLiteral("monthlyVolumeUsd");
        static inline const QString repCommissionPercent = QStringLiteral("repCommissionPercent");
        static inline const QString teamOverrideMonthKey = QStringLiteral("teamOverrideMonthKey");
        static inline const QString teamOverrideMonthPurchaseVolumeUsd =
            QStringLiteral("teamOverrideMonthPurchaseVolumeUsd");
        static inline const QString teamOverrideMonthDailyVolumeUsd =
            QStringLiteral("teamOverrideMonthDailyVolumeUsd");
        static inline const QString teamOverrideMonthlyVolumeUsd = QStringLiteral("teamOverrideMonthlyVolumeUsd");
        // The older top-level field that stands for a field of the map:
        // "sales" + the field name with its first letter in upper case.
        static QString legacyFlatField(const QString &field);
    };

    struct SupportLockFields {
        static inline const QString uid = QStringLiteral("supportLockUid");
        static inline const QString displayName = QStringLiteral("supportLockDisplayName");
        static inline const QString heartbeatAt = QStringLiteral("supportLockHeartbeatAt");
    };

    struct InvitationFields {
        static inline const QString type = QStringLiteral("type");
        static inline const QString typeInvitation = QStringLiteral("invitation");
        static inline const QString inviteeEmail = QStringLiteral("inviteeEmail");
        static inline const QString status = QStringLiteral("status");
        static inline const QString statusPending = QStringLiteral("pending");
        static inline const QString projectId = QStringLiteral("projectId");
    };

    struct ProjectMemberFields {
        static inline const QString memberUids = QStringLiteral("memberUids");
        static inline const QString memberRoles = QStringLiteral("memberRoles");
        static inline const QString ownerUid = QStringLiteral("ownerUid");
        static inline const QString joinInvitationId = QStringLiteral("joinInvitationId");
        static inline const QString pendingInviteeUids = QStringLiteral("pendingInviteeUids");
    };

    struct PresenceFields {
        static inline const QString displayName = QStringLiteral("displayName");
        static inline const QString isSupport = QStringLiteral("isSupport");
        static inline const QString mode = QStringLiteral("mode");
        static inline const QString heartbeatAt = QStringLiteral("heartbeatAt");
    };

    struct MessageFields {
        static inline const QString assistantDeliveryStatus = QStringLiteral("assistantDeliveryStatus");
        static inline const QString durationMs = QStringLiteral("durationMs");
        static inline const QString overflowNextPartId = QStringLiteral("overflowNextPartId");
        static inline const QString isOverflowPart = QStringLiteral("isOverflowPart");
        static inline const QString parentMessageId = QStringLiteral("parentMessageId");
        static inline const QString fileBaselineFragments = QStringLiteral("fileBaselineFragments");
        static inline const QString contentPart = QStringLiteral("contentPart");
        static inline const QString assistantStopReason = QStringLiteral("assistantStopReason");
        static inline const QString replyForm = QStringLiteral("replyForm");
    };

    // ---- File-store prefixes and local keys --------------------------------
    static inline const QString releaseStagingPrefix = QStringLiteral("AppReleases/staging");
    static inline const QString releasePublicPrefix = QStringLiteral("AppReleases/public");
    static inline const QString releaseLibraryPrefix = QStringLiteral("AppReleases/library");
    // The board's attachments: "Feedback/<item>/<attachment>/<file name>".
    static inline const QString feedbackFilesRoot = QStringLiteral("Feedback");
    // The assistant's skill files, published by the back end.
    static inline const QString skillFilesRoot = QStringLiteral("Skills");
    static inline const QString lastChangelogSeenVersionKey = QStringLiteral("last_changelog_seen_version");
    static inline const QString lastRemoteAppVersionAndroidKey = QStringLiteral("last_remote_app_version_android");
    static inline const QString lastRemoteAppVersionIosKey = QStringLiteral("last_remote_app_version_ios");
    static inline const QString lastRemoteAppVersionWebKey = QStringLiteral("last_remote_app_version_web");
    static inline const QString lastRemoteAppVersionWindowsKey = QStringLiteral("last_remote_app_version_windows");
    static inline const QString lastRemoteAppVersionMacosKey = QStringLiteral("last_remote_app_version_macos");
    static const QStringList &lastRemoteAppVersionKeys();
    static inline const QString appReleaseRepoPathKey = QStringLiteral("app_release_repo_path");
    // "~/" stands for the user's home folder.
    static inline const QString defaultAppReleaseRepoPath = QStringLiteral("~/Documents/Github/orvane_rezerer");
    static inline const QString pendingUpdateFolderName = QStringLiteral("pending_update");
    // Inside the pending-update folder: the verified update archive, its
    // signature beside it with ".sig" appended, and the apply run's log.
    static inline const QString stagedUpdateFileName = QStringLiteral("staged_update.tar.gz");
    static inline const QString applyUpdateLogFileName = QStringLiteral("apply_update.log");
    // The file at the top of an install folder unpacked from a release
    // archive (the program itself sits in its "bin" folder).
    static inline const QString installMarkerFileName = QStringLiteral("orvane-install");
    // Program argument of the apply run, followed by the process id it waits for.
    static inline const QString applyUpdateArgument = QStringLiteral("--apply-update");

    // "Projects/" + project id: the file-store folder of a project.
    static QString projectCloudStoragePrefix(const QString &projectId);
    static QStringList projectStoragePrefixes(const QString &projectId);
    // Default download addresses of the published installers; empty while
    // the bucket or the object's download token is not configured.
    static QString appDownloadWindowsUrl();
    static QString appDownloadMacUrl();
    // Default time limit of an upload of `byteCount` bytes to the file store.
    static Ms projectCloudUploadTimeoutForBytes(qint64 byteCount);

    // ---- Billing and commerce ----------------------------------------------
    static constexpr qint64 initialTokenBalance = 0;
    static constexpr int referencePriceUsd = 20;
    static constexpr qint64 referenceTokenCount = 2000000;
    static constexpr int billingMarginPercent = 30;
    static constexpr int billingSecurityPercent = 6;
    static constexpr int billingAssumedOutputRatioPercent = 100;
    static constexpr int marketplaceCommissionPercent = 5;
    static constexpr bool marketplaceEnabled = false;
    static inline const QString marketplaceUnavailableText = QStringLiteral("Marketplace is temporarily unavailable.");
    static constexpr int marketplaceSearchKeyCount = 10;
    static constexpr double salesCommissionRate = 0.05;

    // ---- Shell limits and time-outs ----------------------------------------
    static inline const QString defaultAppVersion = QStringLiteral("1.0.0");
    static constexpr int remoteConfigFetchAttempts = 3;
    static constexpr Ms remoteConfigFetchTimeout{10000};
    static constexpr Ms memoryPollInterval{10000};
    static constexpr int imageCacheMaxEntries = 64;
    static constexpr qint64 imageCacheMaxBytes = 48LL * 1024 * 1024;
    static constexpr qint64 memoryWarningAvailableBytes = 400LL * 1024 * 1024;
    static constexpr qint64 memoryCriticalAvailableBytes = 120LL * 1024 * 1024;
    static constexpr qint64 memoryRecoverAvailableBytes = 280LL * 1024 * 1024;
    static constexpr int memoryWarningLoadPercent = 90;
    static constexpr int memoryCriticalLoadPercent = 96;
    static constexpr int memoryRecoverLoadPercent = 88;
    static constexpr int minimumWindowWidth = 1024;
    static constexpr int minimumWindowHeight = 680;
    static constexpr int fallbackWindowWidth = 1440;
    static constexpr int fallbackWindowHeight = 900;
    static constexpr int backgroundOffloadMinLength = 24576;
    static constexpr Ms installerConnectTimeout{45000};
    static constexpr Ms installerIdleTimeout{90000};
    static constexpr Ms releaseInstallerUploadTimeout{1800000};
    static constexpr Ms updatePollInterval{2000};

    // ---- File-store and message limits -------------------------------------
    static constexpr qint64 messageDocumentMaxBytes = 921600;
    static constexpr qint64 streamUploadFromDiskMinBytes = 4LL * 1024 * 1024;
    static constexpr qint64 resumableUploadChunkBytes = 8LL * 1024 * 1024;
    static constexpr qint64 maxDownloadBytes = 512LL * 1024 * 1024;
    static constexpr Ms fileDownloadTimeout{120000};
    static constexpr Ms transcriptSaveDebounce{280};

    // ---- Video key frames in the composer -----------------------------------
    // Sampling video frames for the model is off: the composer then shows no
    // toggle for it. Read at every redraw of the composer's controls.
    static bool videoKeyframeVisionEnabled();
    static void setVideoKeyframeVisionEnabledForTest(bool enabled);
    // Frames taken per video, kept within 1..12, and per message.
    static constexpr int videoKeyframesPerVideo = 4;
    static constexpr int videoKeyframesPerVideoMin = 1;
    static constexpr int videoKeyframesPerVideoMax = 12;
    static constexpr int videoKeyframesPerMessage = 8;
    static_assert(videoKeyframesPerVideo >= videoKeyframesPerVideoMin &&
                  videoKeyframesPerVideo <= videoKeyframesPerVideoMax);

    // ---- Values used by other areas ----------------------------------------
    static constexpr int defaultPageSize = 20;
    static constexpr Ms presenceHeartbeatInterval{30000};
    static constexpr Ms presenceExpiry{120000};
    static constexpr Ms supportLockHeartbeatInterval{30000};
    static constexpr Ms cloudEditorWarmupTimeout{30000};
    static constexpr int projectChatsListLimit = 50;
    static constexpr int messageSnapshotCacheMaxChats = 24;
    static constexpr int workingMemoryMaxEditedPaths = 8;
    static constexpr int workingMemoryMaxConstraints = 20;
    static constexpr int workingMemoryMaxFacts = 24;
    static constexpr int workingMemoryMaxComposerTargets = 8;
    static constexpr int chatListCacheExtent = 1600;
    static constexpr int chatListReducedCacheExtent = 400;
    static constexpr int firstPaintTailCount = 4;
    static constexpr int recentDisplayPrefetchCount = 2;
    static constexpr Ms versionHistoryOperationTimeout{1200000};
    static constexpr qint64 hostingMonthlyBandwidthBytes = 100LL * 1024 * 1024 * 1024;
    static constexpr qint64 roadmapAttachmentMaxFileBytes = 50LL * 1024 * 1024;
    static constexpr qint64 roadmapAttachmentMaxTotalBytes = 150LL * 1024 * 1024;
    // A value below 1 or above 2,147,483,646 means no limit.
    static constexpr qint64 maxAttachmentsPerMessage = 2147483647;
    static bool attachmentLimitApplies(qint64 limit) { return limit >= 1 && limit <= 2147483646; }
    static QString attachmentLimitText(qint64 limit);
    static constexpr qint64 visionImageMaxBytes = 1572864;
    static constexpr int jpegMaxWidth = 2048;
    static constexpr int videoKeyframeMaxWidth = 1280;
    static constexpr int referenceExcerptMaxChars = 3600;
    static constexpr int conversationSummaryMaxChars = 12000;
    static constexpr int largeMessageChars = 8000;
    static constexpr int richPaintDeferChars = 1200;
    static inline const QString defaultModelId = QStringLiteral("grok-4.7");
    static constexpr double skillBudgetShare = 0.2;
    static constexpr int skillBudgetCap = 12000;
    static constexpr int skillBudgetCapExtended = 16000;
    static constexpr int messageReserveTokens = 18000;
    static constexpr int maxDeliveryContinuations = 6;
    static constexpr int shellCommandBudget = 16;
    static constexpr int shellThrashRepeats = 3;
    static constexpr Ms gatewayStartTurnTimeout{420000};
    static constexpr Ms gatewayRetryBudget{480000};
    static constexpr Ms turnStartRetryBudget{900000};
    static constexpr Ms agentIdleTimeout{480000};
    static constexpr Ms agentHardCap{5400000};
    static constexpr Ms messagePersistTimeout{20000};
    static constexpr Ms skillLoaderEditorWait{20000};
    static constexpr Ms analyzerTimeout{120000};
    static constexpr int verificationResendSeconds = 45;
    static inline const QString firebaseCliMinVersion = QStringLiteral("13.0.0");
    static inline const QString webExportFrameworkVersion = QStringLiteral("15.1.0");

private:
    static QString installerDownloadUrl(const QString &objectName, const QString &token);
};

} // namespace orvane
