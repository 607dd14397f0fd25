/*
 * Turns the service's file list into a plan of absolute targets with ".tmp" staging names. Each
 * name is checked against leaving the program folder, both in text and through links that already
 * exist. A single bad, duplicate or non-web entry refuses the whole list.
 */
#include "updater/updateplan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace vc {

namespace {

bool isInside(const QString& folder, const QString& path) {
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    // The length test rejects the folder itself, for example "/app/" as a target of folder "/app".
    return path.startsWith(base) && path.size() > base.size();
}

bool webAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

QString targetInside(const QString& programdir, const QString& name) {
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Catches names such as "/etc/x", "a/", "C:x" and names with an embedded NUL before any path
    // is built.
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) ||
        relative.endsWith(QLatin1Char('/')) || QDir::isAbsolutePath(relative) ||
        relative.contains(QLatin1Char(':')) || relative.contains(QChar(0)))
        return {};
    const QStringList parts = relative.split(QLatin1Char('/'));
    // ".." is refused as any part of the name, even where cleanPath would keep the result inside
    // the folder.
    if (parts.contains(QStringLiteral("..")))
        return {};
    const QString folder = QDir(programdir).absolutePath();
    const QString target = QDir::cleanPath(folder + QLatin1Char('/') + relative);
    if (!isInside(folder, target))
        return {};
    // A link inside the folder must not lead out of it; folders that do not exist
    // yet are left to the download, which fails to create its file there.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    QFileInfo existing(target);
    // Walks up to the nearest existing ancestor. For a "plugins/x.so" whose "plugins" links to
    // "/tmp", the canonical "/tmp" lies outside the folder, and the name is refused.
    while (!existing.exists() && existing.absoluteFilePath() != folder)
        existing = QFileInfo(existing.absolutePath());
    const QString real = existing.canonicalFilePath();
    if (!realFolder.isEmpty() && !real.isEmpty() && real != realFolder &&
        !isInside(realFolder, real))
        return {};
    return target;
}

std::variant<QList<PlannedFile>, PlanRefusal> planUpdate(const QString& programdir,
                                                         const QList<UpdateEntry>& entries) {
    QList<PlannedFile> plan;
    QSet<QString> targets;
    for (const UpdateEntry& e : entries) {
        const QString target = targetInside(programdir, e.filename);
        if (target.isEmpty())
            return PlanRefusal{QStringLiteral("文件名 \"%1\" 不在程序目录内").arg(e.filename)};
        // Duplicates are compared after cleaning, so "a\b.dll" and "a/b.dll" clash.
        if (targets.contains(target))
            return PlanRefusal{QStringLiteral("文件 \"%1\" 重复出现").arg(e.filename)};
        if (!webAddress(e.fileurl))
            return PlanRefusal{
                QStringLiteral("下载地址 \"%1\" 不是 http 或 https 地址").arg(e.fileurl)};
        targets.insert(target);
        // The hash is trimmed and lower-cased here, so that it matches the lower-case hex of
        // Sha256Stream.
        plan.append({e.filename, e.fileurl, target, target + QStringLiteral(".tmp"),
                     e.sha256.trimmed().toLower()});
    }
    return plan;
}

} // namespace vc
