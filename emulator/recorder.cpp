/*
 * Turns each HTTP request the emulator reads into a RecordedRequest, serialises records to JSON,
 * and keeps the newest ones in a bounded, numbered list. recordOf decodes the query, headers and
 * form body. Text is decoded as UTF-8 when it is valid UTF-8 and otherwise in the scenario's code
 * page. Status, fault and notes are filled in by the caller. Recorder::add then stamps the
 * sequence number and drops the oldest record once the list passes kMaxRecords.
 */
#include "emulator/recorder.h"

#include "client/common/codepage.h"

#include <QJsonArray>
#include <QStringDecoder>

namespace vcemu {

// Linear scan that stops at the first match, so a later field of the same name is never seen. A
// missing field and a field sent with an empty value both give the same empty string.
QString valueOf(const QList<RecordedField>& fields, const QString& name) {
    for (const RecordedField& f : fields)
        if (f.name == name)
            return f.value;
    return {};
}

QStringList namesOf(const QList<RecordedField>& fields) {
    QStringList names;
    for (const RecordedField& f : fields)
        names << f.name;
    return names;
}

// The comparison is exact on both order and count. A field sent twice, left out, or sent in a
// different order each produces one note listing both name sequences.
void expectNames(const QList<RecordedField>& got, const QStringList& expected, const QString& what,
                 QStringList& notes) {
    const QStringList names = namesOf(got);
    if (names != expected)
        notes << QStringLiteral("%1 sent as [%2], expected [%3]")
                     .arg(what, names.join(QLatin1Char(',')), expected.join(QLatin1Char(',')));
}

QString RecordedRequest::field(const QString& name) const {
    return valueOf(fields, name);
}

QString RecordedRequest::queryItem(const QString& name) const {
    return valueOf(queryItems, name);
}

// Returns the first header whose name matches, ignoring case. Any repeated header after it is
// reachable only through the headers list.
QString RecordedRequest::header(const QString& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QStringList RecordedRequest::fieldNames() const {
    return namesOf(fields);
}

QStringList RecordedRequest::headerNames() const {
    QStringList names;
    for (const auto& h : headers)
        names << h.first;
    return names;
}

// The whole buffer is decoded as UTF-8 before hasError is checked, so the fallback happens only
// when some sequence is invalid. Pure ASCII decodes the same either way. Code-page bytes that
// happen to form valid UTF-8 are read as UTF-8.
QString decodeText(const QByteArray& bytes, const QString& codePage) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return vc::decodeCodePage(bytes, codePage);
}

// Example: "a=1&&b" splits into "a=1", "" and "b". The empty piece is skipped, and "b" yields name
// "b" with empty raw and value. Duplicate names are all kept, in order.
QList<RecordedField> decodePairs(const QByteArray& text, const QString& codePage) {
    QList<RecordedField> out;
    for (const QByteArray& piece : text.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        // A piece without '=' is all name, with an empty value.
        const QByteArray name = eq < 0 ? piece : piece.left(eq);
        const QByteArray raw = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        const auto decode = [&](QByteArray b) {
            // '+' becomes a space before percent decoding, so "%2B" still ends up as a literal
            // '+'.
            b.replace('+', ' ');
            return decodeText(QByteArray::fromPercentEncoding(b), codePage);
        };
        // raw keeps the undecoded bytes as Latin-1, so the exact encoding the client used can be
        // inspected.
        out.append({decode(name), QString::fromLatin1(raw), decode(raw)});
    }
    return out;
}

RecordedRequest recordOf(const QString& role, const HttpRequest& req, const QString& codePage) {
    RecordedRequest rec;
    rec.time = QDateTime::currentDateTime();
    rec.role = role;
    rec.method = QString::fromLatin1(req.method);
    rec.path = QString::fromLatin1(req.path);
    rec.query = QString::fromLatin1(req.query);
    rec.queryItems = decodePairs(req.query, codePage);
    for (const auto& [name, value] : req.headers)
        rec.headers.append({QString::fromLatin1(name), decodeText(value, codePage)});
    rec.body = req.body;
    // Lowercased prefix match, so a trailing "; charset=..." parameter still counts as a form
    // body. Any other content type leaves fields empty.
    if (req.header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
        rec.fields = decodePairs(req.body, codePage);
    return rec;
}

// Headers are written as two-element arrays rather than an object, which keeps their order and any
// duplicates.
QJsonObject recordJson(const RecordedRequest& r) {
    const auto pairs = [](const QList<RecordedField>& list) {
        QJsonArray a;
        for (const RecordedField& f : list)
            a.append(QJsonObject{{QStringLiteral("name"), f.name},
                                 {QStringLiteral("raw"), f.raw},
                                 {QStringLiteral("value"), f.value}});
        return a;
    };
    QJsonArray headers;
    for (const auto& [name, value] : r.headers)
        headers.append(QJsonArray{name, value});
    return QJsonObject{
        {QStringLiteral("seq"), r.seq},
        {QStringLiteral("time"), r.time.toString(Qt::ISODateWithMs)},
        {QStringLiteral("role"), r.role},
        {QStringLiteral("method"), r.method},
        {QStringLiteral("path"), r.path},
        {QStringLiteral("query"), r.query},
        {QStringLiteral("queryitems"), pairs(r.queryItems)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("body"), QString::fromUtf8(r.body)},
        {QStringLiteral("fields"), pairs(r.fields)},
        {QStringLiteral("status"), r.status},
        {QStringLiteral("refused"), r.refused},
        {QStringLiteral("fault"), r.fault},
        {QStringLiteral("notes"), QJsonArray::fromStringList(r.notes)},
    };
}

// nextSeq_ is not reset by clear(), so numbers keep rising across clears. Removing one record per
// add is enough to hold the size at kMaxRecords, because each add inserts only one.
void Recorder::add(RecordedRequest rec) {
    rec.seq = nextSeq_++;
    records_.append(std::move(rec));
    if (records_.size() > kMaxRecords)
        records_.removeFirst();
}

// Exact comparison on path alone; the query string is not part of it.
QList<RecordedRequest> Recorder::withPath(const QString& path) const {
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : records_)
        if (r.path == path)
            out << r;
    return out;
}

} // namespace vcemu
