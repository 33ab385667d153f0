#pragma once
#include "grantwell/PermissionGuidanceBanner.h"
#include "grantwell/PermissionGuidanceItem.h"

#include <QList>
#include <QWidget>

// One banner for each item that is not granted, in item order; an empty
// column when everything is granted.
class PermissionGuidanceList : public QWidget {
    Q_OBJECT
public:
    explicit PermissionGuidanceList(const QList<PermissionGuidanceItem> &items,
                                    const QColor &accentColor = PermissionGuidanceBanner::defaultAccent(),
                                    QWidget *parent = nullptr);

    static QString identifier(const PermissionGuidanceItem &item) { return QStringLiteral("permissionGuidance-") + item.id; }
    QList<PermissionGuidanceBanner *> banners() const { return m_banners; }

private:
    QList<PermissionGuidanceBanner *> m_banners;
};
