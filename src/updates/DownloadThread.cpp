#include "updates/DownloadThread.h"

#include "updates/HttpsFetcher.h"

namespace updates {

DownloadThread::DownloadThread(QList<QSslCertificate> extraCaCertificates, QObject *parent)
    : QObject(parent), m_worker(new QObject), m_extraCa(std::move(extraCaCertificates))
{
    m_thread.setObjectName(QStringLiteral("update downloads"));
    m_worker->moveToThread(&m_thread);
    // The worker and the fetcher under it go with the thread's last events.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
}

DownloadThread::~DownloadThread()
{
    if (!m_thread.isRunning()) {
        delete m_worker;  // never started: nothing else has it
        return;
    }
    m_thread.quit();
    m_thread.wait();
}

void DownloadThread::post(std::function<void(HttpsFetcher &)> work)
{
    if (!m_thread.isRunning()) m_thread.start();
    QMetaObject::invokeMethod(m_worker, [this, work = std::move(work)] {
        // Made here, so its network access belongs to this thread.
        if (!m_fetcher) {
            m_fetcher = new HttpsFetcher(m_worker);
            m_fetcher->setExtraCaCertificates(m_extraCa);
        }
        work(*m_fetcher);
    });
}

void DownloadThread::deliver(std::function<void()> step)
{
    // Posted to this object: events still queued when it goes are dropped
    // with it, and the thread that could post more has ended by then.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

}  // namespace updates
