/*
 * Checks text before it goes to the shell. shellAddressArgument accepts only a strictly parsed
 * http or https address that has a host, and returns it fully encoded. shellLocalArgument turns a
 * plain path or a file: address into the absolute path of an existing regular file. Every failed
 * check gives nullopt.
 */
#include "client/platform/shelltarget.h"

#include <QFileInfo>
#include <QUrl>

namespace vc {

std::optional<QString> shellAddressArgument(const QString& address) {
    if (address.isEmpty())
        return std::nullopt;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QString> shellLocalArgument(const QString& target) {
    if (target.isEmpty())
        return std::nullopt;
    QString path = target;
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file")) {
        // Tolerant: file addresses often carry spaces unencoded.
        const QUrl fileUrl(target, QUrl::TolerantMode);
        if (!fileUrl.isValid() || !fileUrl.isLocalFile())
            return std::nullopt;
        path = fileUrl.toLocalFile();
    } else if (scheme.size() > 1) {
        // Some other protocol (http too): not a local file.
        return std::nullopt;
    }
    // A one-letter scheme is not treated as a protocol, so a drive-letter path reaches this point.
    // Folders and missing paths are refused.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return info.absoluteFilePath();
}

} // namespace vc
