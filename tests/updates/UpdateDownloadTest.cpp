// Downloads as users meet them: long and slow ones, large ones, builds
// relabelled by the feed, and feed texts in the notes that follow.
#include "UpdateDriverFixture.h"

#include "updates/UpdatePrompter.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <iostream>

namespace {

// A large body made piece by piece: the same mebibyte of random bytes,
// each copy with its own first eight bytes, so no two pieces read alike.
class GeneratedBody {
public:
    explicit GeneratedBody(qint64 length) : m_length(length), m_block(1 << 20, Qt::Uninitialized)
    {
        randombytes_buf(m_block.data(), size_t(m_block.size()));
    }
    qint64 length() const { return m_length; }
    QByteArray piece(qint64 offset, qint64 size) const
    {
        QByteArray out;
        out.reserve(size);
        while (size > 0) {
            const qint64 block = offset / m_block.size();
            const qint64 within = offset % m_block.size();
            QByteArray part = m_block.mid(within, std::min(size, m_block.size() - within));
            for (qint64 i = within; i < 8 && i - within < part.size(); ++i)
                part[i - within] = char((block >> (8 * i)) & 0xff);
            out += part;
            offset += part.size();
            size -= part.size();
        }
        return out;
    }
    QByteArray sha256() const
    {
        crypto_hash_sha256_state state;
        crypto_hash_sha256_init(&state);
        for (qint64 at = 0; at < m_length; at += m_block.size()) {
            const QByteArray p = piece(at, std::min<qint64>(m_block.size(), m_length - at));
            crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(p.constData()),
                                      static_cast<unsigned long long>(p.size()));
        }
        QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
        crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char *>(digest.data()));
        return digest;
    }

private:
    qint64 m_length;
    QByteArray m_block;
};

QByteArray fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    while (!file.atEnd()) {
        const QByteArray p = file.read(1 << 20);
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(p.constData()),
                                  static_cast<unsigned long long>(p.size()));
    }
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char *>(digest.data()));
    return digest;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

QMessageBox *messageBox(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible()) return qobject_cast<QMessageBox *>(w);
    return nullptr;
}

void closeMessageBoxes()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w)) box->close();
    QCoreApplication::processEvents();
}

class UpdateDownloadTest : public UpdateDriverTest {
protected:
    void TearDown() override { closeMessageBoxes(); }

    // Serves `body` as release `version` of the feed, signed as `signedAs`.
    void serveGenerated(const QString &version, const GeneratedBody &body, LoopbackHttpsServer::Response response,
                        const QString &signedAs)
    {
        const QUrl download = server.url("/Vellumark-" + version + ".tar.gz");
        const QString signature = keys.sign(TestKeys::releaseMessage(signedAs, body.length(), body.sha256()));
        server.route("/appcast.xml", {200, feed(version, download, body.length(), signature)});
        response.generate = [&body](qint64 offset, qint64 size) { return body.piece(offset, size); };
        response.length = body.length();
        server.route(download.path(), std::move(response));
    }
};

// The feed's deadline (30 s for the whole request) does not bound a
// download: one that keeps coming for longer is kept.
TEST_F(UpdateDownloadTest, SlowDownloadLongerThanTheFeedDeadlineIsKept)
{
    UpdateDriverOptions options = driverOptions();
    options.timeoutMs = 30000;
    options.downloadSilenceMs = 10000;
    DirectUpdateDriver driver(options);
    const GeneratedBody body(64 * 1024);
    // 1 KiB every half second: about 32 s in all, never 10 s of silence.
    LoopbackHttpsServer::Response slow;
    slow.pieceBytes = 1024;
    slow.intervalMs = 500;
    serveGenerated("1.2.0", body, slow, "1.2.0");
    const UpdateCheckResult result = check(driver);
    ASSERT_EQ(result.kind, UpdateCheckResult::Kind::updateAvailable) << result.message.toStdString();
    std::optional<UpdateDownloadResult> downloaded;
    QObject::connect(&driver, &DirectUpdateDriver::downloadFinished, &driver,
                     [&](const UpdateDownloadResult &r) { downloaded = r; });
    driver.download(*result.item);
    ASSERT_TRUE(pumpUntil([&] { return downloaded.has_value(); })) << "the download never ended";
    ASSERT_TRUE(downloaded->file.has_value()) << downloadErrorText(downloaded->file.error()).toStdString();
    EXPECT_EQ(fileSha256(*downloaded->file), body.sha256());
    EXPECT_EQ(filesIn(downloads), QStringList{"Vellumark-1.2.0.tar.gz"});
}

// Silence is what ends a download: a server that stops sending halfway is
// given up on, and nothing of it stays.
TEST_F(UpdateDownloadTest, DownloadThatFallsSilentFailsAndLeavesNothing)
{
    UpdateDriverOptions options = driverOptions();
    options.downloadSilenceMs = 1500;
    DirectUpdateDriver driver(options);
    const GeneratedBody body(4 << 20);
    LoopbackHttpsServer::Response stalls;
    stalls.stallAfter = 1 << 20;
    serveGenerated("1.2.0", body, stalls, "1.2.0");
    const UpdateCheckResult result = check(driver);
    ASSERT_EQ(result.kind, UpdateCheckResult::Kind::updateAvailable) << result.message.toStdString();
    const UpdateDownloadResult downloaded = download(driver, *result.item);
    ASSERT_FALSE(downloaded.file.has_value());
    EXPECT_EQ(downloaded.file.error(), DownloadError::network);
    EXPECT_TRUE(filesIn(downloads).isEmpty()) << filesIn(downloads).join(", ").toStdString();
    EXPECT_FALSE(driver.isBusy());
}

// A large download goes to disk as it comes: the process does not grow by
// its size, and the file kept is the one served, checked from disk.
TEST_F(UpdateDownloadTest, LargeDownloadStreamsToDiskWithBoundedMemory)
{
    auto driver = makeDriver();
    const GeneratedBody body(300ll << 20);
    serveGenerated("1.2.0", body, {}, "1.2.0");
    const UpdateCheckResult result = check(*driver);
    ASSERT_EQ(result.kind, UpdateCheckResult::Kind::updateAvailable) << result.message.toStdString();

    // Forget the peak so far, so the one read after is this download's.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1);
    clearRefs.close();
    const qint64 before = statusKb("VmRSS");
    ASSERT_GT(before, 0);
    std::optional<UpdateDownloadResult> downloaded;
    QObject::connect(driver.get(), &DirectUpdateDriver::downloadFinished, driver.get(),
                     [&](const UpdateDownloadResult &r) { downloaded = r; });
    driver->download(*result.item);
    ASSERT_TRUE(pumpUntil([&] { return downloaded.has_value(); })) << "the download never ended";
    const qint64 peak = statusKb("VmHWM");
    ASSERT_TRUE(downloaded->file.has_value()) << downloadErrorText(downloaded->file.error()).toStdString();
    std::cout << "[ memory ] resident before " << before / 1024 << " MB, peak during a " << body.length() / (1 << 20)
              << " MB download " << peak / 1024 << " MB\n";
    EXPECT_LT(peak - before, 100 * 1024) << "the download was held in memory";
    EXPECT_EQ(QFileInfo(*downloaded->file).size(), body.length());
    EXPECT_EQ(fileSha256(*downloaded->file), body.sha256());
    QFile::remove(*downloaded->file);
}

// An old signed build offered under a newer version is refused, and the
// user is told why; nothing is shown as downloaded.
TEST_F(UpdateDownloadTest, OldSignedBuildOfferedAsNewerIsRefusedWithAClearText)
{
    auto driver = makeDriver();
    const QByteArray oldBuild = QByteArray("Vellumark 1.0.0 build\n").repeated(4000);
    serveRelease("9.9.9", oldBuild, keys.signRelease(oldBuild, "1.0.0"));
    UpdatePrompter prompter(*driver, [] { return nullptr; });
    QStringList revealed;
    prompter.setRevealer([&](const QString &path) { revealed << path; });

    driver->checkForUpdates();
    ASSERT_TRUE(pumpUntil([] { return messageBox("updateOffer") != nullptr; })) << "no offer was shown";
    QMessageBox *offer = messageBox("updateOffer");
    EXPECT_EQ(offer->text(), "Vellumark 9.9.9 is available — you have 1.1.0.");
    auto *downloadButton = offer->findChild<QPushButton *>("updateDownloadButton");
    ASSERT_NE(downloadButton, nullptr);
    downloadButton->click();

    ASSERT_TRUE(pumpUntil([&] { return messageBox("updateDownloadRefused") || messageBox("updateDownloaded"); }))
        << "the download ended with no note";
    EXPECT_EQ(messageBox("updateDownloaded"), nullptr) << "an old build was announced as 9.9.9";
    QMessageBox *refused = messageBox("updateDownloadRefused");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->text(), "The update was not kept");
    EXPECT_EQ(refused->informativeText(),
              "The download does not match its signature from Corvanta for the version the update feed announced, "
              "so it was refused and removed. Nothing was installed.");
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_TRUE(filesIn(downloads).isEmpty()) << filesIn(downloads).join(", ").toStdString();
}

// Markup in a feed's title is shown as the characters it is made of: no
// bold, no link, no picture read from this computer.
TEST_F(UpdateDownloadTest, FeedTextsWithMarkupAreShownLiterally)
{
    const QString picture = dir.filePath("tracker.png");
    QImage(4, 4, QImage::Format_ARGB32).save(picture);
    const QString title = "<b>Big</b> <a href=\"https://evil.example/\">news</a> <img src=\"" + picture + "\">";
    QString titleXml = title;
    titleXml.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
    auto driver = makeDriver();
    const QUrl url = server.url("/Vellumark-1.2.0.tar.gz");
    server.route("/appcast.xml", {200, feed("1.2.0", url, payload.size(), keys.signRelease(payload, "1.2.0"),
                                            titleXml)});
    server.route(url.path(), {200, payload});
    UpdatePrompter prompter(*driver, [] { return nullptr; });
    prompter.setRevealer([](const QString &) {});

    driver->checkForUpdates();
    ASSERT_TRUE(pumpUntil([] { return messageBox("updateOffer") != nullptr; })) << "no offer was shown";
    QMessageBox *offer = messageBox("updateOffer");
    QLabel *titleLabel = nullptr;
    for (QLabel *label : offer->findChildren<QLabel *>())
        if (label->text().contains(title)) titleLabel = label;
    ASSERT_NE(titleLabel, nullptr) << "the title is not shown as written";
    EXPECT_EQ(titleLabel->textFormat(), Qt::PlainText);
    for (QLabel *label : offer->findChildren<QLabel *>())
        EXPECT_TRUE(label->text().isEmpty() || label->textFormat() == Qt::PlainText)
            << label->objectName().toStdString() << ": " << label->text().toStdString();
}

}  // namespace
