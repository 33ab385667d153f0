/*
 * Runs update checks and downloads, one at a time, behind a single busy flag. A check fetches the
 * feed, parses it, compares versions and reports through a signal. A download moves between
 * threads: the transfer runs on the download thread, its outcome returns to the driver's thread,
 * and verification goes to file work off the GUI thread before the result is announced. Callbacks
 * hold a guarded pointer to the driver, because they may arrive after it is gone. The shared
 * instance and its settings store are kept in function-local statics, so the store can be set
 * before or after the driver exists.
 */
#include "updates/DirectUpdateDriver.h"

#include "shared/FileOps.h"
#include "platform/Log.h"
#include "platform/OffGuiThread.h"
#include "platform/SettingsStore.h"
#include "updates/DownloadThread.h"
#include "updates/HttpsFetcher.h"
#include "updates/RelativeTime.h"
#include "updates/UpdateDownloads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUuid>

namespace updates {

QDateTime UpdateClock::now() const { return QDateTime::currentDateTimeUtc(); }

void UpdateClock::schedule(std::chrono::seconds delay, QObject *context, std::function<void()> step)
{
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(delay), context, std::move(step));
}

namespace {
DirectUpdateDriver *&sharedInstance()
{
    static DirectUpdateDriver *instance = nullptr;
    return instance;
}

std::shared_ptr<SettingsStore> &sharedDefaults()
{
    static std::shared_ptr<SettingsStore> defaults;
    return defaults;
}

// The switch picks a sentence for the user; a case that breaks out falls through to the text for
// an unreadable feed.
QString feedFailureText(FetchError error)
{
    switch (error) {
    case FetchError::unsafeUrl:
        return QStringLiteral("The update feed was refused: it is not served over a secure (https) connection.");
    case FetchError::network:
        return QStringLiteral("Vellumark could not reach the update server. Check the network connection and try "
                              "again later.");
    case FetchError::untrusted:
        return QStringLiteral("The update server's identity could not be verified, so nothing was read from it.");
    case FetchError::tooLarge: return feedErrorText(FeedError::tooLarge);
    case FetchError::cannotWrite: break;  // a feed is never written to a file
    }
    return feedErrorText(FeedError::malformed);
}

DownloadError fromFetch(FetchError error)
{
    switch (error) {
    case FetchError::unsafeUrl: return DownloadError::unsafeUrl;
    case FetchError::network: return DownloadError::network;
    case FetchError::untrusted: return DownloadError::untrusted;
    case FetchError::tooLarge: return DownloadError::tooLarge;
    case FetchError::cannotWrite: return DownloadError::cannotKeep;
    }
    return DownloadError::network;
}
}  // namespace

// The initialisers depend on the order in which the members are declared: the options are moved
// into place first, and the download thread then reads its certificates from the member. The
// parameter is moved from by then, so the body has to use the member too.
DirectUpdateDriver::DirectUpdateDriver(UpdateDriverOptions options, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_fetcher(new HttpsFetcher(this)),
      m_downloads(new DownloadThread(m_options.extraCaCertificates, this))
{
    // A plain pointer given by the caller wins over the owned store; the owned one is used only
    // when there is none.
    if (!m_options.defaults) m_options.defaults = m_options.ownedDefaults.get();
    Q_ASSERT(m_options.defaults);
    if (!m_options.clock) m_options.clock = std::make_shared<UpdateClock>();
    if (m_options.runningVersion.isEmpty()) m_options.runningVersion = QCoreApplication::applicationVersion();
    // With "0", any feed version above zero counts as newer, whereas an empty text would not parse
    // and nothing could ever be offered.
    if (m_options.runningVersion.isEmpty()) m_options.runningVersion = QStringLiteral("0");
    m_fetcher->setTimeoutMs(m_options.timeoutMs);
    m_fetcher->setExtraCaCertificates(m_options.extraCaCertificates);
}

DirectUpdateDriver::~DirectUpdateDriver() = default;

void DirectUpdateDriver::configureShared(std::shared_ptr<SettingsStore> defaults)
{
    sharedDefaults() = defaults;
    if (DirectUpdateDriver *instance = sharedInstance()) {
        // Owner and plain pointer have to change together, as replacing the owner may free the
        // store that the plain pointer refers to.
        instance->m_options.ownedDefaults = defaults;
        instance->m_options.defaults = defaults.get();
    }
}

DirectUpdateDriver &DirectUpdateDriver::shared()
{
    if (!sharedInstance()) {
        if (!sharedDefaults()) sharedDefaults() = std::make_shared<SettingsStore>();
        UpdateDriverOptions options;
        options.ownedDefaults = sharedDefaults();
        // Lives as long as the application; made on the GUI thread.
        sharedInstance() = new DirectUpdateDriver(options, QCoreApplication::instance());
        // Clears the static when the application deletes the driver, so that a later call does not
        // return a dangling reference.
        QObject::connect(sharedInstance(), &QObject::destroyed, [] { sharedInstance() = nullptr; });
    }
    return *sharedInstance();
}

UpdateConfiguration DirectUpdateDriver::configuration() const
{
    // Read from the store on each call, so a changed feed or key applies from the next check or
    // download.
    return UpdateConfiguration::current(*m_options.defaults);
}

bool DirectUpdateDriver::isConfigured() const { return configuration().isConfigured(); }

void DirectUpdateDriver::start()
{
    // An unconfigured build schedules nothing and never connects.
    if (m_started || !isConfigured()) return;
    // Set only once the configuration is there, so a call made too early does not use up the one
    // start.
    m_started = true;
    scheduleNext(kFirstCheckDelay);
}

void DirectUpdateDriver::scheduleNext(std::chrono::seconds delay)
{
    // Each run arms the next one whether or not its check took place. A run that falls while the
    // driver is busy is skipped, and the next comes a full interval later.
    m_options.clock->schedule(delay, this, [this] {
        checkInBackground();
        scheduleNext(kCheckInterval);
    });
}

bool DirectUpdateDriver::canCheckForUpdates() const { return isConfigured() && !m_busy; }

void DirectUpdateDriver::checkForUpdates()
{
    // A request that cannot be served returns silently: no checkFinished follows, so callers
    // should ask canCheckForUpdates() first.
    if (!canCheckForUpdates()) return;
    check(true);
}

void DirectUpdateDriver::checkInBackground()
{
    if (!canCheckForUpdates()) return;
    check(false);
}

void DirectUpdateDriver::setBusy(bool busy)
{
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged();
}

void DirectUpdateDriver::check(bool userInitiated)
{
    // The fetcher answers later from the event loop, even for an address it refuses, so the flag
    // is up before the callback can clear it.
    setBusy(true);
    QPointer<DirectUpdateDriver> self(this);
    m_fetcher->get(configuration().feedUrl, m_options.maxFeedBytes,
                   [self, userInitiated](std::expected<QByteArray, FetchFailure> feed) {
                       if (!self) return;
                       UpdateCheckResult result;
                       result.userInitiated = userInitiated;
                       if (!feed) {
                           result.message = feedFailureText(feed.error().error);
                       } else if (auto items = parseAppcast(*feed); !items) {
                           result.message = feedErrorText(items.error());
                       } else {
                           // The date moves only when the feed parsed and held at least one usable
                           // item; a failed check leaves the old date. Milliseconds are stored as
                           // seconds: 1700000000500 becomes 1700000000.5.
                           self->m_options.defaults->setDouble(
                               QLatin1String(kLastCheckedAtKey),
                               double(self->m_options.clock->now().toMSecsSinceEpoch()) / 1000.0);
                           result.item = newestNewerItem(*items, self->m_options.runningVersion);
                           result.kind = result.item ? UpdateCheckResult::Kind::updateAvailable
                                                     : UpdateCheckResult::Kind::upToDate;
                       }
                       if (result.kind == UpdateCheckResult::Kind::failed)
                           qCInfo(lcApp, "update check failed: %s", qUtf8Printable(result.message));
                       // Cleared before the signal, so that a slot can call download() at once;
                       // while the flag is up that call would do nothing.
                       self->setBusy(false);
                       emit self->checkFinished(result);
                   });
}

QString DirectUpdateDriver::downloadFolder() const
{
    if (!m_options.downloadFolder.isEmpty()) return m_options.downloadFolder;
    const auto temporary = fileops::privateTemporaryDirectory();
    // An empty path means there is no private folder, which download() reports as cannotKeep.
    return temporary ? downloadFolderIn(*temporary) : QString();
}

void DirectUpdateDriver::download(const AppcastItem &item)
{
    if (!isConfigured() || m_busy) return;
    setBusy(true);
    QPointer<DirectUpdateDriver> self(this);
    // The common ending for success and failure alike: it lowers the busy flag first and then
    // emits, so every accepted download ends in one signal.
    auto finish = [self, item](std::expected<QString, DownloadError> file) {
        if (!self) return;
        if (!file) qCInfo(lcApp, "update download refused: %s", qUtf8Printable(downloadErrorText(file.error())));
        self->setBusy(false);
        emit self->downloadFinished(UpdateDownloadResult{item, std::move(file)});
    };
    const QString folder = downloadFolder();
    // This failure is reported before download() returns, unlike the ones that come back from
    // another thread.
    if (folder.isEmpty()) return finish(std::unexpected(DownloadError::cannotKeep));
    // An item announcing 1000 bytes is cut off at byte 1001 and reported as a length mismatch. A
    // length of 0, or one above the maximum, falls back to the general cap, and going over that is
    // reported as too large.
    const bool announced = item.length > 0 && item.length <= m_options.maxDownloadBytes;
    const qint64 cap = announced ? item.length : m_options.maxDownloadBytes;
    const QString name =
        safeFileName(item.url.fileName(), QStringLiteral("Vellumark-%1.download").arg(safeFileName(item.version, {})));
    // Until it is checked the file carries a name nobody would open.
    const QString partPath = QDir(folder).filePath(
        QStringLiteral(".%1.%2.unverified").arg(name, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    const SignedRelease release{item.version, item.signature, item.length};
    const QString key = configuration().publicKey;
    // Copied because the next callback runs on the download thread, which must not reach into the
    // driver. The thread object waits for its thread to end before it goes, so the pointer holds
    // for as long as that callback can run.
    DownloadThread *downloads = m_downloads;
    auto verify = [self, downloads, finish, partPath, release, key, name, announced](
                      std::expected<qint64, FetchFailure> fetched) {
        // The guarded pointer can be tested reliably only on the driver's own thread, hence the
        // hop back before it is looked at.
        downloads->deliver([self, finish, partPath, release, key, name, announced, fetched] {
            if (!self) return;
            if (!fetched) {
                const FetchError error = fetched.error().error;
                // More bytes than the feed announced is not the size cap.
                if (error == FetchError::tooLarge && announced)
                    return finish(std::unexpected(DownloadError::lengthMismatch));
                return finish(std::unexpected(fromFetch(error)));
            }
            // Hashing or moving a large file would stall the interface, so it leaves the driver's
            // thread again. The work captures copies only and does not touch the driver.
            runFileWorkOffGuiThread(
                self.data(),
                [partPath, release, key, name] {
                    auto kept = keepVerifiedDownload(partPath, release, key, name);
                    // Only the newest verified build stays.
                    if (kept)
                        for (const QString &older : supersededDownloads(QFileInfo(*kept).path(), std::nullopt, *kept))
                            QFile::remove(older);
                    return kept;
                },
                finish);
        });
    };
    const int silenceMs = m_options.downloadSilenceMs;
    m_downloads->post([folder, url = item.url, partPath, cap, silenceMs, verify](HttpsFetcher &fetcher) {
        if (!fileops::ensureDirectory(folder)) {
            // Takes the same route as a failed transfer and ends as cannotKeep.
            verify(std::unexpected(FetchFailure{FetchError::cannotWrite, folder}));
            return;
        }
        // What a download cut short by a quit left behind; one runs at a time.
        const QDir dir(folder);
        // The names begin with a dot, so they are listed only with the Hidden flag. The sweep has
        // to come before the transfer, or it would delete the new partial file as well.
        for (const QString &stale : dir.entryList({QStringLiteral(".*.unverified")}, QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(stale));
        fetcher.getToFile(url, partPath, cap, silenceMs, verify);
    });
}

std::optional<QDateTime> DirectUpdateDriver::lastCheckDate() const
{
    const auto seconds = m_options.defaults->doubleValue(QLatin1String(kLastCheckedAtKey));
    if (!seconds) return std::nullopt;
    // Reverses the conversion made by the check: 1700000000.5 seconds gives 1700000000500
    // milliseconds, read as UTC.
    return QDateTime::fromMSecsSinceEpoch(qint64(*seconds * 1000.0), Qt::UTC);
}

QString DirectUpdateDriver::lastCheckedText() const
{
    const auto last = lastCheckDate();
    if (!last) return QStringLiteral("Vellumark checks for updates once per day in the background.");
    return QStringLiteral("Last checked ") + relativeDateText(*last, m_options.clock->now()) + QLatin1Char('.');
}

}  // namespace updates
