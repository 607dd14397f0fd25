/*
 * Parses a reply text into one JSON object and copies named members into sinks: a string, an int
 * or a callback. Text reads turn numbers, booleans, arrays and objects into strings. Integer reads
 * accept numeric strings, and any value that does not fit gives 0. `readRequired` stops at the
 * first absent key. `readOptional` writes every field. After a failed parse, nothing is written.
 */
#include "client/service/jsonreader.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>
#include <limits>

namespace vc {

namespace {

// A value held as an integer prints exactly, e.g. 12 gives "12". Other numbers go through the
// double: 1e20 gives "100000000000000000000" and 1.5 gives "1.5".
QString numberText(const QJsonValue& v) {
    const QCborValue c = QCborValue::fromJsonValue(v);
    if (c.isInteger())
        return QString::number(c.toInteger());
    const double d = v.toDouble();
    // Whole numbers beyond 64 bits are still written out in full, without exponent.
    if (std::isfinite(d) && d == std::trunc(d))
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Gives 0 for NaN, infinities, fractions and values outside int range, e.g. 2.5 or 3e9.
int wholeNumberToInt(double d) {
    if (!std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(d);
}

} // namespace

JsonReader::JsonReader(const QString& text) {
    QStringView view(text);
    // A byte-order mark some servers put in front of the object.
    if (view.startsWith(QChar(0xFEFF)))
        view = view.sliced(1);
    QJsonParseError error{};
    // A parse error or a top-level array leaves `ok_` false and the object empty, so every read
    // then gives an empty text or 0.
    const QJsonDocument doc = QJsonDocument::fromJson(view.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    object_ = doc.object();
    ok_ = true;
}

bool JsonReader::has(QLatin1StringView key) const {
    const QJsonValue v = object_.value(key);
    // An explicit null counts as absent, so `readRequired` rejects a member written as "key":
    // null.
    return !v.isUndefined() && !v.isNull();
}

QString JsonReader::text(QLatin1StringView key) const {
    const QJsonValue v = object_.value(key);
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return numberText(v);
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        // Arrays and objects come back as compact JSON, e.g. [1, 2] gives "[1,2]".
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        // A null or absent member gives an empty string.
        break;
    }
    return {};
}

int JsonReader::integer(QLatin1StringView key) const {
    const QJsonValue v = object_.value(key);
    if (v.isString()) {
        bool ok = false;
        // Base 10 after trimming: " 42 " gives 42, while "4x" or "0x10" give 0.
        const int n = v.toString().trimmed().toInt(&ok, 10);
        return ok ? n : 0;
    }
    if (!v.isDouble())
        return 0;
    const QCborValue c = QCborValue::fromJsonValue(v);
    if (c.isInteger()) {
        const qint64 n = c.toInteger();
        // Out-of-range integers give 0 instead of wrapping.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return 0;
        return static_cast<int>(n);
    }
    // Doubles that are not held as integers must be whole and fit in int.
    return wholeNumberToInt(v.toDouble());
}

void JsonReader::write(const JsonField& field) const {
    // The sink's type decides the read: a string sink gets the text, an int sink gets the integer,
    // and a callback gets the text. An empty callback is skipped.
    if (auto* const* s = std::get_if<QString*>(&field.sink))
        **s = text(field.key);
    else if (auto* const* i = std::get_if<int*>(&field.sink))
        **i = integer(field.key);
    else if (const auto* f = std::get_if<std::function<void(const QString&)>>(&field.sink))
        if (*f)
            (*f)(text(field.key));
}

bool JsonReader::readRequired(std::initializer_list<JsonField> fields) const {
    if (!ok_)
        return false;
    for (const JsonField& field : fields) {
        // This returns at the first absent key, and the fields before it have already been written
        // to their sinks.
        if (!has(field.key))
            return false;
        write(field);
    }
    return true;
}

void JsonReader::readOptional(std::initializer_list<JsonField> fields) const {
    if (!ok_)
        return;
    // Every field is written, so an absent key overwrites its sink with an empty text or 0.
    for (const JsonField& field : fields)
        write(field);
}

} // namespace vc
