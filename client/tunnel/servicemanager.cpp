/*
 * Maps the service-manager calls onto ServiceControl. Connect records whether the local manager is
 * available, OpenServiceConnection remembers a service name that exists, and StartService starts
 * the remembered one. Each call after a failed connect or open returns false.
 */
#include "client/tunnel/servicemanager.h"

namespace vc {

TServiceManager::TServiceManager(ServiceControl& control) : m_control(control) {}

bool TServiceManager::Connect(const QString& machineName, const QString& databaseName,
                              std::uint32_t access) {
    // The seam only knows the local machine's active database.
    Q_UNUSED(databaseName);
    Q_UNUSED(access);
    // Any non-empty machine name makes the connect fail.
    m_ServiceControlManager = machineName.isEmpty() && m_control.managerAvailable();
    return m_ServiceControlManager;
}

bool TServiceManager::OpenServiceConnection(const QString& serviceName) {
    m_ServiceHandle.clear();
    if (!m_ServiceControlManager || serviceName.isEmpty() ||
        m_control.state(serviceName) == ServiceState::Missing)
        return false;
    m_ServiceHandle = serviceName;
    return true;
}

bool TServiceManager::StartService() {
    if (!m_ServiceControlManager || m_ServiceHandle.isEmpty())
        return false;
    return m_control.start(m_ServiceHandle);
}

QString processCommandLine(const ProcessList& processes, std::uint32_t pid) {
    return processes.commandLine(pid);
}

} // namespace vc
