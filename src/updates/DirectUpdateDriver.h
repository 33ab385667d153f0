#pragma once
#include "updates/AppcastFeed.h"
#include "updates/SignedDownload.h"
#include "updates/UpdateConfiguration.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class SettingsStore;

namespace updates {

class DownloadThread;
class HttpsFetcher;

// When things happen: the real clock and timers, or a test's.
class UpdateClock {
public:
    virtual ~UpdateClock() = default;
    virtual QDateTime now() const;
    // Runs `step` once after `delay` on `context`'s thread, unless `context`
    // is gone by then.
    virtual void schedule(std::chrono::seconds delay, QObject *context, std::function<void()> step);
};

// The stored date of the last check that read the feed (seconds since 1970).
inline constexpr const char *kLastCheckedAtKey = "vellumark.updates.lastCheckedAt";

struct UpdateDriverOptions {
    SettingsStore *defaults = nullptr;     // the key, feed and last-check date
    std::shared_ptr<SettingsStore> ownedDefaults;  // or a store the driver keeps alive itself
    std::shared_ptr<UpdateClock> clock;   // default: the real clock
    QString runningVersion;               // default: the application's version, "0" without one
    QString downloadFolder;               // default: "Updates" in the private temporary folder
    QList<QSslCertificate> extraCaCertificates;  // trusted for update requests only
    int timeoutMs = 30000;                 // the feed: the whole request
    int downloadSilenceMs = 30000;         // a download: how long without a byte ends it
    qint64 maxFeedBytes = kMaxFeedBytes;
    qint64 maxDownloadBytes = 512ll << 20;
};

struct UpdateCheckResult {
    enum class Kind { updateAvailable, upToDate, failed };
    Kind kind = Kind::failed;
    std::optional<AppcastItem> item;  // with updateAvailable
    QString message;                  // with failed: the sentence to show
    bool userInitiated = false;
};

struct UpdateDownloadResult {
    AppcastItem item;
    std::expected<QString, DownloadError> file;  // the verified file kept
};

// Checks the feed at launch and then daily, and on request; offers newer
// builds and fetches one only when asked, keeping it only when its signature
// matches the key. It never runs what it downloads.
class DirectUpdateDriver : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kFirstCheckDelay{45};
    static constexpr std::chrono::seconds kCheckInterval{86400};

    explicit DirectUpdateDriver(UpdateDriverOptions options, QObject *parent = nullptr);
    ~DirectUpdateDriver() override;

    // The application's one driver, over the user's settings unless
    // `configureShared` gave it a store of its own (which it keeps alive, so
    // it outlives whoever configured it).
    static DirectUpdateDriver &shared();
    static void configureShared(std::shared_ptr<SettingsStore> defaults);

    UpdateConfiguration configuration() const;
    bool isConfigured() const;

    // Once per launch: in a configured build, a background check 45 seconds
    // from now and then one every day; otherwise nothing at all.
    void start();
    bool isStarted() const { return m_started; }

    bool canCheckForUpdates() const;
    bool isBusy() const { return m_busy; }
    void checkForUpdates();    // the user asked
    void checkInBackground();  // the schedule asked
    // Fetches an offered build into the download folder, streaming it to
    // disk, and keeps it only when the file on disk is verified as the
    // offered version.
    void download(const AppcastItem &item);

    std::optional<QDateTime> lastCheckDate() const;
    // "Last checked 2 hours ago." or the sentence for no check yet.
    QString lastCheckedText() const;
    QString runningVersion() const { return m_options.runningVersion; }
    HttpsFetcher &fetcher() { return *m_fetcher; }

signals:
    void checkFinished(const updates::UpdateCheckResult &result);
    void downloadFinished(const updates::UpdateDownloadResult &result);
    void busyChanged();

private:
    void check(bool userInitiated);
    void scheduleNext(std::chrono::seconds delay);
    void setBusy(bool busy);
    QString downloadFolder() const;

    UpdateDriverOptions m_options;
    HttpsFetcher *m_fetcher = nullptr;
    DownloadThread *m_downloads = nullptr;
    bool m_started = false;
    bool m_busy = false;
};

}  // namespace updates
