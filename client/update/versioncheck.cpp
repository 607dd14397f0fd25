#include "client/update/versioncheck.h"

namespace vc {

namespace {

constexpr int kBalloonSeconds = 10;
// Ticks that show a balloon; the tick after them stops the timer.
constexpr int kReminders = 2;

} // namespace

QString versionPromptText(const QString& ownVersion, const QString& netversion) {
    return QStringLiteral("当前版本: ") + ownVersion + QStringLiteral("  最新版本: ") + netversion;
}

bool updateAnnounced(const SessionFields& session, const QString& ownVersion) {
    // Versions are not ordered: any other text counts as newer.
    return session.remindonoff == QLatin1String("2") && session.netversion != ownVersion;
}

VersionReminder::VersionReminder(const Tmysession& mysession, QString ownVersion, QTimer& vercheck,
                                 MessageView& view)
    : m_session(mysession), m_version(std::move(ownVersion)), m_vercheck(vercheck), m_view(view) {}

void VersionReminder::start() {
    m_remindcount = 0;
    m_vercheck.start();
}

void VersionReminder::vercheckTimer() {
    if (m_remindcount >= kReminders) {
        m_vercheck.stop();
        return;
    }
    if (m_session.value(&SessionFields::remindonoff) != QLatin1String("2"))
        return;
    const QString netversion = m_session.value(&SessionFields::netversion);
    if (netversion != m_version)
        m_view.balloon(QStringLiteral("更新提示"), versionPromptText(m_version, netversion),
                       kBalloonSeconds);
    ++m_remindcount;
}

} // namespace vc
