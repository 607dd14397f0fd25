#pragma once

#include <QList>
#include <QString>

namespace vc {

// Read time-outs the callers use: every form POST, the connect check, every GET.
inline constexpr int kPostReadTimeoutMs = 2000;
inline constexpr int kConnectCheckReadTimeoutMs = 4000;
inline constexpr int kGetReadTimeoutMs = 30000;

struct FormField {
    QString name;
    QString value;
};

struct HttpReply {
    QString text;        // decoded body; empty on failure
    bool failed = false; // transport failure, time-out, HTTP error status or redirect
};

// Process-wide request settings, taken from the deployment configuration at start.
struct HttpSettings {
    QString codePage = QStringLiteral("GBK");
    int connectTimeoutCapMs = 21000;
    qint64 maxReplyBytes = 16 * 1024 * 1024;
};
void setHttpSettings(const HttpSettings& settings);
HttpSettings httpSettings();

// One form POST on a fresh client. Values are percent-encoded; fields keep their
// order. Once connected, the whole exchange must end within the read time-out.
HttpReply httpPostForm(const QString& address, const QList<FormField>& fields, int readTimeoutMs);

// One GET on a fresh client, following redirects; empty text on any failure.
QString httpGetText(const QString& address);
// The same, telling a failed request from an empty answer.
HttpReply httpGet(const QString& address, int readTimeoutMs = kGetReadTimeoutMs);
// The same with another read time-out (tests use short ones).
QString httpGetText(const QString& address, int readTimeoutMs);

// Time bound of a whole request: the connect cap plus the read time-out.
qint64 httpTotalTimeoutMs(int readTimeoutMs);

// Percent-encodes one query or form value (letters, digits and "-._~" stay as they are).
QString percentEncode(const QString& value);

} // namespace vc
