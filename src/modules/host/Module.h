#pragma once
#include "modules/host/ModuleLoader.h"

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

namespace modules {

// The typed face of one module: `Api` is the interface its entry returns.
// Features ask through `whenReady` from the GUI thread (the opening runs on a
// worker) or through `api` from a worker; either way a module that can't be
// opened gives its reason, and the feature tells the user instead of doing
// its work.
template <typename Api>
class Module {
public:
    constexpr Module(const char *name, const char *interface) : m_spec{name, interface} {}

    // Opens the module if no one has yet: blocks, so never on the GUI thread.
    const Api *api(ModuleFailure *why = nullptr) const
    {
        const ModuleLoad &load = loadModule(m_spec);
        if (why) *why = load.failure;
        return static_cast<const Api *>(load.api);
    }

    // Runs `then` on `context`'s thread with the interface, or nullptr and
    // the reason, unless `context` is gone by then. Always later, from the
    // event loop, never within this call: a caller reads the same order of
    // events whether the module was open already or opened on a worker.
    void whenReady(QObject *context, std::function<void(const Api *, const ModuleFailure &)> then) const
    {
        if (const ModuleLoad *done = peekModule(m_spec)) {
            QMetaObject::invokeMethod(
                context, [done, then = std::move(then)] { then(static_cast<const Api *>(done->api), done->failure); },
                Qt::QueuedConnection);
            return;
        }
        auto *watcher = new QFutureWatcher<const ModuleLoad *>(context);
        QObject::connect(watcher, &QFutureWatcher<const ModuleLoad *>::finished, context,
                         [watcher, then = std::move(then)] {
                             const ModuleLoad *load = watcher->result();
                             then(static_cast<const Api *>(load->api), load->failure);
                             watcher->deleteLater();
                         });
        const ModuleSpec spec = m_spec;
        watcher->setFuture(QtConcurrent::run([spec] { return &loadModule(spec); }));
    }

    // The module's name and the hash of the interface this build expects.
    constexpr const ModuleSpec &spec() const { return m_spec; }

    // What is known without opening anything: nullptr while it hasn't been tried.
    const ModuleLoad *peek() const { return peekModule(m_spec); }

private:
    ModuleSpec m_spec;
};

}  // namespace modules
