#include "emulator/updatehost.h"

#include "client/common/codepage.h"
#include "emulator/recorder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace vcemu {

namespace {

const QString kCheckPath = QStringLiteral("/api/pc/int/updatecheckvcnet2111.php");
const QStringList kFaults{QString(),
                          QStringLiteral("nolength"),
                          QStringLiteral("404"),
                          QStringLiteral("close"),
                          QStringLiteral("drip"),
                          QStringLiteral("baddigest"),
                          QStringLiteral("silence")};
constexpr qint64 kMaxGenerated = qint64(1) << 31;

struct Bad {
    QString message;
};

QString text(const QJsonObject& o, const QString& key, const QString& context,
             const QString& fallback = {}) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        throw Bad{QStringLiteral("%1.%2 must be text").arg(context, key)};
    return v.toString();
}

// Deterministic bytes that do not compress, for the large files.
QByteArray generated(qint64 size) {
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    quint32 x = 0x9E3779B9u;
    for (qsizetype i = 0; i < out.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x & 0xFF);
    }
    return out;
}

UpdateFile fileFrom(const QJsonValue& v, const QString& context) {
    if (!v.isObject())
        throw Bad{context + QStringLiteral(" must be an object")};
    const QJsonObject o = v.toObject();
    static const QStringList keys{QStringLiteral("filename"), QStringLiteral("fileurl"),
                                  QStringLiteral("text"),     QStringLiteral("size"),
                                  QStringLiteral("program"),  QStringLiteral("fault"),
                                  QStringLiteral("drip"),     QStringLiteral("sha256")};
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!keys.contains(it.key()))
            throw Bad{QStringLiteral("unknown key \"%1.%2\"").arg(context, it.key())};
    UpdateFile f;
    f.filename = text(o, QStringLiteral("filename"), context);
    f.fileurl = text(o, QStringLiteral("fileurl"), context);
    f.content = text(o, QStringLiteral("text"), context).toUtf8();
    if (o.contains(QStringLiteral("size"))) {
        const double size = o.value(QStringLiteral("size")).toDouble(-1);
        if (size < 0 || size > static_cast<double>(kMaxGenerated))
            throw Bad{context + QStringLiteral(".size must be 0 to 2^31")};
        f.content = generated(static_cast<qint64>(size));
    }
    f.program = text(o, QStringLiteral("program"), context);
    if (f.program.contains(QLatin1Char('/')) || f.program == QLatin1String(".."))
        throw Bad{context + QStringLiteral(".program must be a plain file name")};
    f.fault = text(o, QStringLiteral("fault"), context);
    if (!kFaults.contains(f.fault))
        throw Bad{QStringLiteral("%1.fault: unknown fault \"%2\"").arg(context, f.fault)};
    f.dripMs = o.value(QStringLiteral("drip")).toInt(f.dripMs);
    f.sendSha256 = o.value(QStringLiteral("sha256")).toBool(true);
    return f;
}

QString programFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString compact(const QJsonValue& v) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QString sha256Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString checkReply(const UpdateOffer& offer, const QString& fileBase) {
    QStringList parts;
    const auto put = [&](const QString& key, const QJsonValue& value) {
        if (!offer.omit.contains(key))
            parts << QLatin1Char('"') + key + QStringLiteral("\":") + compact(value);
    };
    put(QStringLiteral("id"), QStringLiteral("1"));
    QJsonArray data;
    for (int i = 0; i < offer.files.size(); ++i) {
        const UpdateFile& f = offer.files[i];
        QJsonObject entry{{QStringLiteral("filename"), f.filename},
                          {QStringLiteral("fileurl"),
                           f.fileurl.isEmpty() ? fileBase + QString::number(i) + QLatin1Char('/') +
                                                     QString::fromLatin1(QUrl::toPercentEncoding(
                                                         QFileInfo(f.filename).fileName()))
                                               : f.fileurl}};
        if (f.sendSha256) {
            QByteArray content = updateFileContent(f);
            if (f.fault == QLatin1String("baddigest"))
                content += "other bytes";
            entry.insert(QStringLiteral("sha256"), sha256Of(content));
        }
        data.append(entry);
    }
    put(QStringLiteral("data"), data);
    const auto putText = [&](const QString& key, const QString& value) {
        if (!value.isNull())
            put(key, value);
    };
    putText(QStringLiteral("updateset"), offer.updateset);
    if (offer.notes) {
        QJsonArray data2;
        for (const QString& info : *offer.notes)
            data2.append(QJsonObject{{QStringLiteral("info"), info}});
        put(QStringLiteral("data2"), data2);
    }
    putText(QStringLiteral("netversion"), offer.netversion);
    putText(QStringLiteral("mainfile"), offer.mainfile);
    putText(QStringLiteral("forceupdate"), offer.forceupdate);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

HttpResponse fileReply(const UpdateFile& f, RecordedRequest& rec) {
    HttpResponse resp;
    resp.headers.append({QByteArray("Content-Type"), QByteArray("application/octet-stream")});
    if (f.fault == QLatin1String("404")) {
        resp.status = 404;
        resp.body = "<html><body>404 Not Found</body></html>\n";
        rec.fault = f.fault;
        return resp;
    }
    resp.body = updateFileContent(f);
    if (!f.program.isEmpty() && resp.body.isEmpty()) {
        resp.status = 404;
        rec.notes << QStringLiteral("program file \"%1\" is missing").arg(f.program);
        return resp;
    }
    const bool get = rec.method == QLatin1String("GET");
    const qint64 half = resp.body.size() / 2;
    if (f.fault == QLatin1String("nolength") && !get)
        resp.noLength = true;
    else if (f.fault == QLatin1String("close") && get)
        resp.closeAfterBytes = half;
    else if (f.fault == QLatin1String("drip") && get)
        resp.dripIntervalMs = std::max(1, f.dripMs);
    else if (f.fault == QLatin1String("silence") && get)
        resp.silentAfterBytes = half;
    if (!f.fault.isEmpty())
        rec.fault = f.fault;
    return resp;
}

} // namespace

QByteArray updateFileContent(const UpdateFile& file) {
    if (file.program.isEmpty())
        return file.content;
    QFile f(programFolder() + QLatin1Char('/') + file.program);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::optional<UpdateOffer> parseUpdateOffer(const QJsonObject& o, QString* error) {
    const QString ctx = QStringLiteral("update");
    try {
        static const QStringList keys{QStringLiteral("updateset"), QStringLiteral("netversion"),
                                      QStringLiteral("mainfile"),  QStringLiteral("forceupdate"),
                                      QStringLiteral("notes"),     QStringLiteral("files"),
                                      QStringLiteral("omit"),      QStringLiteral("body")};
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!keys.contains(it.key()))
                throw Bad{QStringLiteral("unknown key \"update.%1\"").arg(it.key())};
        UpdateOffer offer;
        offer.present = true;
        // A null leaves the key out of the reply.
        const auto optionalText = [&](const QString& key, const QString& fallback) {
            return o.value(key).isNull() ? QString() : text(o, key, ctx, fallback);
        };
        offer.updateset = optionalText(QStringLiteral("updateset"), offer.updateset);
        offer.netversion = optionalText(QStringLiteral("netversion"), QString());
        offer.mainfile = optionalText(QStringLiteral("mainfile"), QString());
        offer.forceupdate = optionalText(QStringLiteral("forceupdate"), QString());
        if (o.contains(QStringLiteral("notes"))) {
            QStringList notes;
            for (const QJsonValue& v : o.value(QStringLiteral("notes")).toArray())
                notes << v.toString();
            offer.notes = notes;
        }
        const QJsonArray files = o.value(QStringLiteral("files")).toArray();
        for (int i = 0; i < files.size(); ++i)
            offer.files << fileFrom(files[i], QStringLiteral("update.files[%1]").arg(i));
        for (const QJsonValue& v : o.value(QStringLiteral("omit")).toArray())
            offer.omit << v.toString();
        if (o.contains(QStringLiteral("body")))
            offer.body = text(o, QStringLiteral("body"), ctx).toUtf8();
        return offer;
    } catch (const Bad& bad) {
        if (error)
            *error = bad.message;
        return std::nullopt;
    }
}

std::optional<HttpResponse> serveUpdate(const UpdateOffer& offer, RecordedRequest& rec,
                                        const QString& codePage,
                                        const std::function<QString(const QString&)>& substitute) {
    if (rec.path == kCheckPath) {
        if (rec.method != QLatin1String("POST"))
            rec.notes << QStringLiteral("method %1, expected POST").arg(rec.method);
        if (rec.fieldNames() !=
                QStringList{QStringLiteral("userid"), QStringLiteral("checkcode")} ||
            rec.field(QStringLiteral("userid")) != QLatin1String("aa") ||
            rec.field(QStringLiteral("checkcode")) != QLatin1String("aa"))
            rec.notes << QStringLiteral("fields are not userid=aa&checkcode=aa");
        HttpResponse resp;
        resp.headers.append(
            {QByteArray("Content-Type"), "text/html; charset=" + codePage.toLatin1()});
        if (!offer.present)
            resp.body.clear();
        else if (offer.body)
            resp.body = *offer.body;
        else
            resp.body = vc::encodeCodePage(
                checkReply(offer,
                           substitute(QStringLiteral("http://${update}")) + kUpdateFilesPath),
                codePage);
        return resp;
    }
    if (!rec.path.startsWith(kUpdateFilesPath))
        return std::nullopt;
    const QString rest = rec.path.mid(kUpdateFilesPath.size());
    bool ok = false;
    const int index = rest.section(QLatin1Char('/'), 0, 0).toInt(&ok);
    if (!ok || index < 0 || index >= offer.files.size())
        return std::nullopt;
    return fileReply(offer.files[index], rec);
}

} // namespace vcemu
