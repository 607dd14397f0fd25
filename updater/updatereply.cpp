/*
 * Reads the update check's JSON through JsonReader in a fixed key order, returning early when a
 * required key is missing. It also joins the release notes and sends the check request. Array keys
 * and their elements are read back through JsonReader, so numbers and nulls follow that reader's
 * rules.
 */
#include "updater/updatereply.h"

#include "client/service/http.h"
#include "client/service/jsonreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace vc {

namespace {

// An array-valued key as the reader sees it; nothing when missing, null or not an array.
std::optional<QJsonArray> arrayAt(const JsonReader& reader, QLatin1StringView key) {
    if (!reader.has(key))
        return std::nullopt;
    // The reader gives the key's value as text, which is parsed again here, and only a JSON array
    // is accepted.
    const QJsonDocument doc = QJsonDocument::fromJson(reader.text(key).toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    return doc.array();
}

// A key of one array element, with the reader's rules for numbers and nulls.
QString elementText(const QJsonValue& element, QLatin1StringView key) {
    if (!element.isObject())
        return {};
    // The element is written back out as compact JSON so that a fresh JsonReader can read the key.
    const QByteArray json = QJsonDocument(element.toObject()).toJson(QJsonDocument::Compact);
    return JsonReader(QString::fromUtf8(json)).text(key);
}

} // namespace

QString joinNotes(const QStringList& infos) {
    QString text;
    for (qsizetype k = 0; k < infos.size(); ++k) {
        if (infos[k].isEmpty())
            continue;
        // Example: with infos {"", "b"}, the first element is skipped and the text becomes
        // "\r\n\r\nb".
        text = k == 0 ? infos[k] : text + QStringLiteral("\r\n\r\n") + infos[k];
    }
    return text;
}

UpdateInfo readUpdateReply(const QString& text) {
    UpdateInfo info;
    const JsonReader reader(text);
    // Without a parsable reply or an "id" key, hasId stays false and every field stays empty.
    if (!reader.ok() || !reader.has(QLatin1StringView("id")))
        return info;
    info.hasId = true;

    const auto data = arrayAt(reader, QLatin1StringView("data"));
    if (!data)
        return info;
    // Elements that are not objects still add an entry, with all three fields empty.
    for (const QJsonValue& element : *data)
        info.updatefiles.append({elementText(element, QLatin1StringView("filename")),
                                 elementText(element, QLatin1StringView("fileurl")),
                                 elementText(element, QLatin1StringView("sha256"))});

    info.updateset = reader.text(QLatin1StringView("updateset"));
    // Only when updateset is "1" is data2 required; otherwise it is never read.
    if (info.updateset == QLatin1String("1")) {
        const auto data2 = arrayAt(reader, QLatin1StringView("data2"));
        if (!data2)
            return info;
        QStringList infos;
        for (const QJsonValue& element : *data2)
            infos << elementText(element, QLatin1StringView("info"));
        info.notes = joinNotes(infos);
    }
    info.netversion = reader.text(QLatin1StringView("netversion"));
    info.mainfile = reader.text(QLatin1StringView("mainfile"));
    info.forceupdate = reader.text(QLatin1StringView("forceupdate"));
    return info;
}

QString requestUpdateCheck(const QString& authority) {
    // The service expects these two placeholder values, literally.
    const QList<FormField> fields{{QStringLiteral("userid"), QStringLiteral("aa")},
                                  {QStringLiteral("checkcode"), QStringLiteral("aa")}};
    // The request always goes over plain http to the configured host, and the reply's text is
    // returned.
    return httpPostForm(QStringLiteral("http://") + authority + kUpdateCheckPath, fields,
                        kPostReadTimeoutMs)
        .text;
}

} // namespace vc
