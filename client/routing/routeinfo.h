#pragma once

#include "client/common/inidocument.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

namespace vc {

class Tmysession;

// The texts of the route information; what a request starts from.
struct RouteInfoTexts {
    QString routeerror = QStringLiteral("1");
    QString nogame = QStringLiteral("1");
    QString simstr = QStringLiteral("1");
    QString gamename;
    QString gamearea;
    QString gameregion;
    QString gamezone;
};

// The route information of the chosen game. The route list thread writes it
// while the UI thread and the smart line choice read it: the texts and the
// document sit behind one lock, the flags are atomics, and `routeinfoready` is
// published last (release) so a reader that sees it set (acquire) sees the rest.
class RouteInfo {
public:
    RouteInfo() = default;
    RouteInfo(const RouteInfo&) = delete;
    RouteInfo& operator=(const RouteInfo&) = delete;

    bool routeinfoready() const { return m_ready.load(std::memory_order_acquire); }
    void setRouteinfoready(bool ready) { m_ready.store(ready, std::memory_order_release); }
    bool aichosen() const { return m_aichosen.load(std::memory_order_acquire); }
    void setAichosen(bool chosen) { m_aichosen.store(chosen, std::memory_order_release); }

    RouteInfoTexts texts() const;
    QString routeerror() const;
    QString nogame() const;
    QString simstr() const;
    QString gamename() const;
    QString gamearea() const;
    QString gameregion() const;
    QString gamezone() const;
    // Null when the last request brought no route information.
    std::shared_ptr<const IniDocument> routeinfodoc() const;

    // Several texts written together; the function must not touch the record again.
    template <class F> void update(F&& f) {
        std::lock_guard lock(m_mutex);
        std::forward<F>(f)(m_texts);
    }
    void setRouteinfodoc(std::shared_ptr<const IniDocument> doc);

    // The start of every request: flags clear, texts at their defaults, no document.
    void reset();

private:
    mutable std::mutex m_mutex;
    RouteInfoTexts m_texts;
    std::shared_ptr<const IniDocument> m_doc;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_aichosen{false};
};

// Turns every four-character "\r\n" of the service's `inistr` into a line break.
QString unescapeInistr(const QString& inistr);

// Applies one route-list reply (the body as text, empty when the request failed)
// to a record that reset() has prepared. Any text is accepted.
void applyRouteListReply(RouteInfo& info, const QString& reply);

// The body of the `getgrthread` worker: reset, POST the route-list request with
// the session's credentials, apply the reply.
void getgrthreadExecute(RouteInfo& info, const Tmysession& session);

} // namespace vc
