#pragma once

#include "emulator/httpserver.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vcemu {

// The recorder keeps this many requests (and the tunnel servers as many sessions).
inline constexpr qsizetype kMaxRecords = 10000;

struct RecordedField {
    QString name;  // decoded
    QString raw;   // value as sent, still percent-encoded
    QString value; // decoded: UTF-8 when valid, else the scenario's code page
};

struct RecordedRequest {
    qint64 seq = 0;
    QDateTime time; // when the request was read
    QString role;
    QString method;
    QString path;
    QString query; // undecoded, as sent
    QList<RecordedField> queryItems;
    QList<QPair<QString, QString>> headers; // in the order sent
    QByteArray body;
    QList<RecordedField> fields; // form fields of the body, in order
    int status = 0;              // status sent (0 when a hang never answered)
    bool refused = false;        // a code did not match: answered as the service refuses
    QString fault;               // fault applied, empty when none
    QStringList notes;           // what the emulator found odd about the request

    QString field(const QString& name) const;
    QString queryItem(const QString& name) const;
    QString header(const QString& name) const; // case-insensitive
    QStringList fieldNames() const;
    QStringList headerNames() const;
};

// The value of the first field of that name; empty when there is none.
QString valueOf(const QList<RecordedField>& fields, const QString& name);
QStringList namesOf(const QList<RecordedField>& fields);
// Notes when the names were not sent as `expected`, in that order.
void expectNames(const QList<RecordedField>& got, const QStringList& expected, const QString& what,
                 QStringList& notes);

// UTF-8 when the bytes are valid UTF-8, else the code page.
QString decodeText(const QByteArray& bytes, const QString& codePage);
// "a=1&&b=2": pieces split at "&", empty pieces skipped as PHP does.
QList<RecordedField> decodePairs(const QByteArray& text, const QString& codePage);

// A request as read, decoded in the code page; status, fault and sequence come later.
RecordedRequest recordOf(const QString& role, const HttpRequest& req, const QString& codePage);
QJsonObject recordJson(const RecordedRequest& r);

// The last kMaxRecords requests, numbered in arrival order. Not locked: its
// owner guards it.
class Recorder {
public:
    void add(RecordedRequest rec);
    const QList<RecordedRequest>& all() const { return records_; }
    QList<RecordedRequest> withPath(const QString& path) const;
    void clear() { records_.clear(); }

private:
    QList<RecordedRequest> records_;
    qint64 nextSeq_ = 1;
};

} // namespace vcemu
