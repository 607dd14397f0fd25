#include "client/common/browserhelpers.h"

#include "client/platform/browserdata.h"
#include "client/platform/identity.h"
#include "client/platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vc {

namespace {

const QString kEmulationKey = QStringLiteral(
    "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION");
const QString kEmulationKeyWow = QStringLiteral("SOFTWARE\\Wow6432Node\\Microsoft\\Internet "
                                                "Explorer\\MAIN\\FeatureControl\\FEATURE_"
                                                "BROWSER_EMULATION");

} // namespace

QString browserVersion(const BrowserData& browser) {
    return browser.engineVersion();
}

std::optional<int> browserMajorVersion(const QString& version) {
    const qsizetype dot = version.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    bool ok = false;
    const int major = version.left(dot).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return major;
}

int browserEmulationValue(int majorVersion) {
    if (majorVersion <= 7)
        return 7000;
    if (majorVersion <= 11)
        return majorVersion * 1000;
    return 0;
}

bool setBrowserEmulation(Registry& registry, const BrowserData& browser, const Identity& machine,
                         const QString& programFileName, bool* versionUnreadable) {
    const QString& key = machine.is64Bit() ? kEmulationKeyWow : kEmulationKey;
    const bool keyOpen = registry.createKey(Hive::LocalMachine, key);
    const std::optional<int> major = browserMajorVersion(browserVersion(browser));
    if (versionUnreadable)
        *versionUnreadable = !major;
    if (!keyOpen || !major)
        return true;
    const int value = browserEmulationValue(*major);
    const QString name = QFileInfo(programFileName).fileName();
    if (value != 0 && !name.isEmpty())
        registry.writeValue(Hive::LocalMachine, key, name,
                            RegValue::ofInteger(static_cast<std::uint32_t>(value)));
    return true;
}

QString cookieFolder(const BrowserData& browser) {
    return browser.cookieFolder();
}

bool deleteFiles(const QString& pattern) {
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    const QString folder = slash == 0 ? QStringLiteral("/") : pattern.left(slash);
    const QString wildcard = pattern.mid(slash + 1);
    if (wildcard.isEmpty())
        return false;
    QDir dir(folder);
    if (!dir.exists())
        return false;
    bool all = true;
    const QStringList names =
        dir.entryList({wildcard}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!QFile::remove(dir.filePath(name)))
            all = false;
    }
    return all;
}

void clearIeCookies(BrowserData& browser) {
    browser.endSession();
    const QString folder = cookieFolder(browser);
    // An empty folder would turn the pattern into "/*.txt".
    if (folder.isEmpty())
        return;
    deleteFiles(folder + QStringLiteral("/*.txt"));
}

void clearIeCache(BrowserData& browser) {
    const QStringList entries = browser.cacheEntries();
    for (const QString& entry : entries)
        browser.deleteCacheEntry(entry);
}

} // namespace vc
