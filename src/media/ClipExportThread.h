#pragma once
#include <QObject>
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QThread;

// One export on a thread of its own, reporting its progress and its end on
// the thread that owns it. An export that goes while its work runs (the
// editor closing as the application quits) cancels the work and waits only
// for the piece in hand: no export holds up quitting.
class ClipExportThread : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(double)>;
    // Runs on the worker; `cancel` turns true when the export is to stop.
    using Work = std::function<void(const Progress &progress, const std::atomic<bool> &cancel)>;

    explicit ClipExportThread(QObject *parent = nullptr);
    ~ClipExportThread() override;

    bool isRunning() const { return m_thread != nullptr; }
    // Asks the running work to stop at its next check.
    void cancel();

signals:
    void progressed(double value);

protected:
    // Starts `work` unless some runs; `done` runs on the owner's thread once
    // it has returned.
    bool run(Work work, std::function<void()> done);

    // Runs an export that ends in std::expected<void, Error>: its error goes
    // to `error` (cleared as it starts), then `finished` hears whether it
    // succeeded, on the owner's thread.
    template <typename Error>
    bool runExport(std::function<std::expected<void, Error>(const Progress &, const std::atomic<bool> &)> exportOnce,
                   std::optional<Error> &error, std::function<void(bool)> finished)
    {
        auto outcome = std::make_shared<std::optional<Error>>();
        const bool started = run(
            [exportOnce = std::move(exportOnce), outcome](const Progress &progress, const std::atomic<bool> &cancel) {
                if (auto result = exportOnce(progress, cancel); !result) *outcome = result.error();
            },
            [&error, outcome, finished = std::move(finished)] {
                error = *outcome;
                finished(!error.has_value());
            });
        if (started) error.reset();
        return started;
    }

private:
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
};
