#pragma once
#include "platform/ScreenDamage.h"
#include "platform/x11/X11ShmSegment.h"

#include <memory>

class XConnection;

// DAMAGE on the root reports where anything was drawn; the changed rows are
// read with MIT-SHM straight into their place in one segment that holds the
// whole area, so a row is never copied on our side. Everything runs on a
// connection of its own: the changes taken and the pixels read are asked in
// that order of one stream, so a change is either in this frame's pixels or
// reported again for the next one.
class X11ScreenDamage : public ScreenDamage {
public:
    X11ScreenDamage();
    ~X11ScreenDamage() override;

    bool start(const QRect &area) override;
    std::expected<std::vector<QRect>, GrabError> takeChanges() override;
    std::expected<void, GrabError> readRows(const std::vector<RowSpan> &rows) override;
    uint8_t *pixels() override { return m_shm.data(); }

private:
    void stop();

    std::unique_ptr<XConnection> m_conn;
    QRect m_area;
    bool m_first = true;
    uint32_t m_damage = 0;
    uint32_t m_region = 0;
    X11ShmSegment m_shm;
};
