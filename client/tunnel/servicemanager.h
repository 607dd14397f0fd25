#pragma once

#include "client/platform/servicecontrol.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace vc {

// One row of a service listing. Kept for the shape of the service manager; nothing
// in the client fills it yet.
struct tSvrlist {
    QString svrname;
    QString displayname;
    QString publisher;
    QString svrpath;
    bool ismicrosoft = false;
    int svrtype = 0;
    int status = 0;
};

// A connection to the service manager of the machine and the service opened
// last. The operating system sits behind `ServiceControl`, so the "handles" are
// the connected flag and the remembered service name.
class TServiceManager {
public:
    explicit TServiceManager(ServiceControl& control);

    // Full access is always requested; `access` is accepted for the callers'
    // sake and ignored. Empty names mean the local machine and active database.
    bool Connect(const QString& machineName = QString(), const QString& databaseName = QString(),
                 std::uint32_t access = 0);
    // Replaces the remembered service, also when the open fails.
    bool OpenServiceConnection(const QString& serviceName);
    // Asks for a start of the service opened last; false when it is already
    // running or nothing is open.
    bool StartService();

    bool connected() const { return m_ServiceControlManager; }
    QString openedService() const { return m_ServiceHandle; }
    const std::vector<tSvrlist>& svrlist() const { return f_svrlist; }

private:
    ServiceControl& m_control;
    bool m_ServiceControlManager = false;
    QString m_ServiceHandle; // empty when no service is open
    std::vector<tSvrlist> f_svrlist;
};

// The command line of process `pid`; empty when it is gone or cannot be read.
QString processCommandLine(const ProcessList& processes, std::uint32_t pid);

} // namespace vc
