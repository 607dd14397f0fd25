#pragma once

#include "client/base/view.h"
#include "client/service/session.h"

#include <QString>
#include <QTimer>

namespace vc {

// The update reminders after login: `vercheck` ticks every 15 s and shows the
// balloon on the first two ticks.
class VersionReminder {
public:
    VersionReminder(const Tmysession& mysession, QString ownVersion, QTimer& vercheck,
                    MessageView& view);
    void start(); // remindcount = 0, start vercheck
    void vercheckTimer();
    int remindcount() const { return m_remindcount; }

private:
    const Tmysession& m_session;
    QString m_version;
    QTimer& m_vercheck;
    MessageView& m_view;
    int m_remindcount = 0;
};

// "当前版本: 2.1.12  最新版本: x", the text of the update window and the balloon.
QString versionPromptText(const QString& ownVersion, const QString& netversion);
// True when the login must act on a newer version (reminders on and a different version).
bool updateAnnounced(const SessionFields& session, const QString& ownVersion);

} // namespace vc
