#pragma once
#include "updates/ReleaseNotes.h"
#include "updates/UpdateViewColors.h"

#include <QDialog>
#include <functional>

class QScrollArea;

namespace updates {

// The sheet that shows one version's release notes; Continue (or Enter)
// runs the dismiss action.
class WhatsNewSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;
    static constexpr int kMaxHeight = 620;

    WhatsNewSheet(const ReleaseNotesEntry &entry, std::function<void()> onDismiss, const UpdateViewColors &colors,
                  QWidget *parent = nullptr);

    const ReleaseNotesEntry &entry() const { return m_entry; }
    // Whether the bullets needed to scroll to fit the height limit.
    bool bulletsScroll() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ReleaseNotesEntry m_entry;
    QScrollArea *m_scroll = nullptr;
};

}  // namespace updates
