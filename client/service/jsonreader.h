#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <initializer_list>
#include <variant>

namespace vc {

// Where one key's value goes: a text, an integer, or a setter (for values that
// must be replaced whole under a lock).
struct JsonField {
    JsonField(QLatin1StringView k, QString& target) : key(k), sink(&target) {}
    JsonField(QLatin1StringView k, int& target) : key(k), sink(&target) {}
    JsonField(QLatin1StringView k, std::function<void(const QString&)> setter)
        : key(k), sink(std::move(setter)) {}
    JsonField(const char* k, QString& target) : JsonField(QLatin1StringView(k), target) {}
    JsonField(const char* k, int& target) : JsonField(QLatin1StringView(k), target) {}
    JsonField(const char* k, std::function<void(const QString&)> setter)
        : JsonField(QLatin1StringView(k), std::move(setter)) {}

    QLatin1StringView key;
    std::variant<QString*, int*, std::function<void(const QString&)>> sink;
};

// Reads one JSON object from a service reply. Missing keys and null values are
// the same thing; any text is accepted, the reader is then simply not ok.
class JsonReader {
public:
    explicit JsonReader(const QString& text);

    // The text held one JSON object.
    bool ok() const { return ok_; }

    // Present and not null.
    bool has(QLatin1StringView key) const;
    // Strings as they are, numbers as their decimal text, true/false, nested
    // values as compact JSON; empty when missing or null.
    QString text(QLatin1StringView key) const;
    // Whole numbers or texts of whole numbers that fit an int; anything else is 0.
    int integer(QLatin1StringView key) const;

    // Reads keys in order and stops at the first missing or null one: earlier
    // targets are written, that one and later ones keep their values. True when
    // every key was read; false (nothing written) when the reader is not ok.
    bool readRequired(std::initializer_list<JsonField> fields) const;
    // Writes every target, empty text or 0 for a missing key; nothing when not ok.
    // Callers skip this when readRequired stopped, so later values stay as they were.
    void readOptional(std::initializer_list<JsonField> fields) const;

private:
    void write(const JsonField& field) const;

    QJsonObject object_;
    bool ok_ = false;
};

} // namespace vc
