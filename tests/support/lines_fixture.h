#pragma once

#include "client/base/appstate.h"
#include "client/common/inidocument.h"
#include "client/lines/linecatalog.h"
#include "client/lines/lineview.h"
#include "client/platform/icmp.h"
#include "client/routing/routeinfo.h"
#include "client/service/session.h"
#include "emulator/encoders.h"
#include "tests/support/memregistry.h"
#include "tests/support/messagerecorder.h"
#include "tests/support/waitfor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace vctest {

// Records what the line logic shows.
class FakeLineView : public MessageRecorder<vc::LineView> {
public:
    QString search;
    QString linelabel;
    vc::AreaBar bar;
    int barRebuilds = 0;
    int selectorFocus = 0;
    QString clipboard = QStringLiteral("<untouched>");
    QString speedCaption;
    QStringList results;
    int speedShown = 0;
    QList<bool> cesuStates;

    QString searchText() const override { return search; }
    void setSearchText(const QString& text) override { search = text; }
    void setLinelabel(const QString& text) override { linelabel = text; }
    void showAreaBar(const vc::AreaBar& b, bool rebuilt) override {
        bar = b;
        barRebuilds += rebuilt;
    }
    void focusLineSelector() override { ++selectorFocus; }
    void copyToClipboard(const QString& text) override { clipboard = text; }
    void setBtnSpeedCaption(const QString& caption) override { speedCaption = caption; }
    void pumpMessages() override { QCoreApplication::processEvents(); }
    void clearSpeedResults() override { results.clear(); }
    void addSpeedResult(const QString& line) override { results << line; }
    void showSpeedWindow() override { ++speedShown; }
    void setCesuEnabled(bool enabled) override { cesuStates << enabled; }
};

// An echo engine the test answers by hand, in any order.
class ManualEngine : public vc::EchoEngine {
public:
    struct Request {
        vc::EchoJob job;
        Done done;
    };

    void submit(const vc::EchoJob& job, Done done) override {
        std::lock_guard lock(m_mutex);
        m_open.append({job, std::move(done)});
        ++m_submitted;
    }
    int open() const {
        std::lock_guard lock(m_mutex);
        return int(m_open.size());
    }
    int submitted() const {
        std::lock_guard lock(m_mutex);
        return m_submitted;
    }
    QList<vc::EchoJob> openJobs() const {
        std::lock_guard lock(m_mutex);
        QList<vc::EchoJob> jobs;
        for (const Request& r : m_open)
            jobs << r.job;
        return jobs;
    }
    // Answers the oldest open request to `host` (any host when empty): an RTT,
    // or a time-out when none. False when no such request is open.
    bool answer(const QString& host, std::optional<std::uint32_t> rttMs) {
        Request r;
        {
            std::lock_guard lock(m_mutex);
            qsizetype i = 0;
            while (i < m_open.size() && !host.isEmpty() && m_open.at(i).job.host != host)
                ++i;
            if (i == m_open.size())
                return false;
            r = m_open.takeAt(i);
        }
        vc::EchoReply reply;
        reply.address = r.job.host;
        if (rttMs)
            reply.success(*rttMs);
        else
            reply.failure(vc::EchoStatus::TimedOut, QStringLiteral("timed out"));
        r.done(reply);
        return true;
    }
    // Answers every open request through `script` (host -> RTT or time-out).
    int answerAll(const std::function<std::optional<std::uint32_t>(const QString&)>& script) {
        int n = 0;
        for (;;) {
            QString host;
            {
                std::lock_guard lock(m_mutex);
                if (m_open.isEmpty())
                    return n;
                host = m_open.first().job.host;
            }
            answer(host, script(host));
            ++n;
        }
    }

private:
    mutable std::mutex m_mutex;
    QList<Request> m_open;
    int m_submitted = 0;
};

struct CatLine {
    QString name;
    QString address;
    QString load = QStringLiteral("10%");
    QString zone = QStringLiteral("Z1");
    QString area = QStringLiteral("A");
};

// "name=<encoded address>,load,0,1,area,zone".
inline QString catalogueLine(const CatLine& l) {
    return l.name + QLatin1Char('=') + vcemu::encodeScrambledA(l.address) + QLatin1Char(',') +
           l.load + QStringLiteral(",0,1,") + l.area + QLatin1Char(',') + l.zone;
}

inline QString catalogueText(const QList<QPair<QString, QList<CatLine>>>& areas) {
    QString out;
    for (const auto& [area, lines] : areas) {
        out += QLatin1Char('[') + area + QStringLiteral("]\r\n");
        for (const CatLine& l : lines)
            out += catalogueLine(l) + QStringLiteral("\r\n");
    }
    return out;
}

// `count` lines "<prefix>NN" on 127.<third>.x.y.
inline QList<CatLine> numberedLines(const QString& prefix, int count, int third,
                                    const QString& zone = QStringLiteral("Z1")) {
    QList<CatLine> lines;
    for (int i = 1; i <= count; ++i)
        lines.append({prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                      QStringLiteral("127.%1.%2.%3").arg(third).arg(i / 250).arg(i % 250 + 1),
                      QStringLiteral("%1%").arg(i), zone});
    return lines;
}

// The session, registry, catalogue and flags the line logic works on.
struct LineWorld {
    vc::AppState app;
    vc::Tmysession mysession;
    MemRegistry registry;
    vc::IniDocument linecatalog;
    vc::RouteInfo routeinfo;
    QTimer Timer1;
    FakeLineView view;

    LineWorld() { Timer1.setInterval(2000); } // as the main window's timer table has it

    void remember(const QString& area, const QString& line) {
        registry.createKey(vc::Hive::LocalMachine, QString(vc::LineCatalog::kKey));
        if (!area.isNull())
            registry.writeValue(vc::Hive::LocalMachine, QString(vc::LineCatalog::kKey),
                                QStringLiteral("AREACombobox2"), vc::RegValue::ofText(area));
        if (!line.isNull())
            registry.writeValue(vc::Hive::LocalMachine, QString(vc::LineCatalog::kKey),
                                QStringLiteral("IPCombobox2"), vc::RegValue::ofText(line));
    }
    QStringList names(vc::LineTable& table) const {
        QStringList out;
        for (const vc::LineRow& r : table.rows())
            out << r->name;
        return out;
    }
};

} // namespace vctest
