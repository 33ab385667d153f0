#pragma once
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QThread>
#include <functional>

namespace updates {

class HttpsFetcher;

// A thread of its own for update downloads: the body of a large download is
// written to disk as it arrives, and that file work never runs on the GUI
// thread. Requests made here go through a fetcher that lives on this thread.
class DownloadThread : public QObject {
    Q_OBJECT
public:
    explicit DownloadThread(QList<QSslCertificate> extraCaCertificates, QObject *parent = nullptr);
    // Stops the thread; a download still running is abandoned and its
    // result never delivered.
    ~DownloadThread() override;

    // Runs `work` on the download thread with its fetcher.
    void post(std::function<void(HttpsFetcher &)> work);
    // From the download thread: runs `step` on the thread this object
    // belongs to, unless it is gone by then.
    void deliver(std::function<void()> step);

private:
    QThread m_thread;
    QObject *m_worker = nullptr;     // lives on m_thread
    HttpsFetcher *m_fetcher = nullptr;  // made and used on m_thread only
    QList<QSslCertificate> m_extraCa;
};

}  // namespace updates
