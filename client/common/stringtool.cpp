/*
 * Splits text into ten fixed slots and backs the string tool, which keeps one current text and a
 * registry position made of root, opened key and selected value name. Registry reads and writes go
 * through readCurrent and writeCurrent, which act only when a registry is set and openKey has
 * succeeded. setRoot clears the open key, so openKey must be called again after the root changes.
 */
#include "client/common/stringtool.h"

namespace vc {

TenFields splitTen(const QString& text, const QString& separator) {
    TenFields fields;
    if (separator.isEmpty()) {
        fields[0] = text;
        return fields;
    }
    std::size_t filled = 0;
    qsizetype from = 0;
    // For "a,,b," with ",": "a" fills slot 0, the empty piece between the commas is skipped, "b"
    // fills slot 1, and the empty tail fills slot 2. The loop stops after ten slots and drops the
    // rest of the text.
    while (filled < fields.size()) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0) {
            fields[filled++] = text.mid(from);
            break;
        }
        if (at > from)
            fields[filled++] = text.mid(from, at - from);
        from = at + separator.size();
    }
    return fields;
}

QString strings::replace(const QString& from, const QString& to, bool store) {
    QString result = m_text;
    // An empty pattern is not passed to replace, so the text is left unchanged.
    if (!from.isEmpty())
        result.replace(from, to);
    if (store)
        m_text = result;
    return result;
}

void strings::setRoot(Hive root) {
    m_root = root;
    // The key path belongs to the old root, so it is dropped.
    m_key.clear();
    m_keyOpen = false;
}

bool strings::openKey(const QString& path) {
    QString key = path;
    // Only one leading backslash is removed.
    if (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    m_keyOpen = m_registry && m_registry->createKey(m_root, key);
    // On failure the key is cleared, so a failed open also closes the previously open key.
    m_key = m_keyOpen ? key : QString();
    return m_keyOpen;
}

std::optional<RegValue> strings::readCurrent(RegValue::Kind kind) const {
    if (!m_registry || !m_keyOpen)
        return std::nullopt;
    std::optional<RegValue> v = m_registry->readValue(m_root, m_key, m_valueName);
    // A value of the other kind is treated as missing.
    if (!v || v->kind != kind)
        return std::nullopt;
    return v;
}

bool strings::writeCurrent(const RegValue& value) {
    return m_registry && m_keyOpen && m_registry->writeValue(m_root, m_key, m_valueName, value);
}

QString strings::readText() const {
    const auto v = readCurrent(RegValue::Kind::Text);
    return v ? v->text : QString();
}

bool strings::readBool() const {
    const auto v = readCurrent(RegValue::Kind::Integer);
    return v && v->integer != 0;
}

int strings::readInteger() const {
    const auto v = readCurrent(RegValue::Kind::Integer);
    return v ? static_cast<int>(v->integer) : 0;
}

bool strings::writeText(const QString& value) {
    return writeCurrent(RegValue::ofText(value));
}

bool strings::writeBool(bool value) {
    return writeCurrent(RegValue::ofInteger(value ? 1 : 0));
}

bool strings::writeInteger(int value) {
    // A negative value is stored as its unsigned 32-bit pattern, e.g. -1 becomes 4294967295.
    return writeCurrent(RegValue::ofInteger(static_cast<std::uint32_t>(value)));
}

} // namespace vc
