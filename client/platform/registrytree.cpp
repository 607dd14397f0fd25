/*
 * Keeps an in-memory tree of registry keys whose names compare case-insensitively, and converts it
 * to and from JSON. Each Node owns its children and an insertion-ordered list of name/value pairs.
 * Lookups walk a backslash-split path from a nameless root. createKey builds missing ancestors,
 * while writing or deleting a value needs the key to exist. fromJson rejects the whole document on
 * any malformed entry, duplicate name or overlong key name.
 */
#include "client/platform/registrytree.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>
#include <utility>

namespace vc {

namespace {

// Longest key name Windows accepts; longer names are refused the same way here.
constexpr int kMaxKeyNameLength = 255;

// "Run" and "RUN" name the same key or value.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

struct RegistryTree::Node {
    QString name;
    std::vector<std::pair<QString, RegValue>> values;
    std::vector<std::unique_ptr<Node>> children;

    // Linear scan; the first match is the only one, since neither createKey nor fromJson adds a
    // second child with the same name.
    const Node* child(const QString& n) const {
        for (const auto& c : children)
            if (sameName(c->name, n))
                return c.get();
        return nullptr;
    }
    Node* child(const QString& n) { return const_cast<Node*>(std::as_const(*this).child(n)); }
    // Yields values.cend() when the name is absent.
    auto value(const QString& n) const {
        auto it = values.cbegin();
        while (it != values.cend() && !sameName(it->first, n))
            ++it;
        return it;
    }
};

RegistryTree::RegistryTree() : root_(std::make_unique<Node>()) {}
RegistryTree::~RegistryTree() = default;
RegistryTree::RegistryTree(RegistryTree&&) noexcept = default;
RegistryTree& RegistryTree::operator=(RegistryTree&&) noexcept = default;

QStringList RegistryTree::splitPath(const QString& path) {
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Returns null at the first missing component; an empty path returns the root.
const RegistryTree::Node* RegistryTree::find(const QString& path) const {
    const Node* node = root_.get();
    for (const QString& part : splitPath(path)) {
        node = node->child(part);
        if (!node)
            return nullptr;
    }
    return node;
}

RegistryTree::Node* RegistryTree::find(const QString& path) {
    return const_cast<Node*>(std::as_const(*this).find(path));
}

bool RegistryTree::keyExists(const QString& path) const {
    return find(path) != nullptr;
}

// Every component is length-checked before any node is made, so an overlong name leaves the tree
// unchanged instead of half-built. Keys already present are reused, so creating an existing key
// just returns true.
bool RegistryTree::createKey(const QString& path) {
    const QStringList parts = splitPath(path);
    for (const QString& part : parts)
        if (part.size() > kMaxKeyNameLength)
            return false;
    Node* node = root_.get();
    for (const QString& part : parts) {
        Node* next = node->child(part);
        if (!next) {
            node->children.push_back(std::make_unique<Node>());
            next = node->children.back().get();
            // The first spelling is kept; later paths in another case match this node.
            next->name = part;
        }
        node = next;
    }
    return true;
}

std::optional<RegValue> RegistryTree::readValue(const QString& path, const QString& name) const {
    const Node* node = find(path);
    if (!node)
        return std::nullopt;
    const auto it = node->value(name);
    if (it == node->values.cend())
        return std::nullopt;
    return it->second;
}

bool RegistryTree::writeValue(const QString& path, const QString& name, const RegValue& value) {
    Node* node = find(path);
    if (!node)
        return false;
    const auto it = node->value(name);
    // A new name goes at the end; an existing value keeps its spelling and position, and only its
    // data is replaced.
    if (it == node->values.cend())
        node->values.emplace_back(name, value);
    else
        node->values[std::size_t(it - node->values.cbegin())].second = value;
    return true;
}

bool RegistryTree::deleteValue(const QString& path, const QString& name) {
    Node* node = find(path);
    if (!node)
        return false;
    const auto it = node->value(name);
    // Deleting an absent value fails, whereas writing one creates it.
    if (it == node->values.cend())
        return false;
    node->values.erase(it);
    return true;
}

QStringList RegistryTree::valueNames(const QString& path) const {
    QStringList names;
    if (const Node* node = find(path))
        for (const auto& v : node->values)
            names << v.first;
    return names;
}

namespace {

QJsonObject nodeToJson(const QString& name, const std::vector<std::pair<QString, RegValue>>& values,
                       const QJsonArray& keys) {
    QJsonArray vals;
    for (const auto& [valueName, v] : values) {
        QJsonObject o;
        o[QStringLiteral("name")] = valueName;
        if (v.kind == RegValue::Kind::Text) {
            o[QStringLiteral("kind")] = QStringLiteral("text");
            o[QStringLiteral("data")] = v.text;
        } else {
            o[QStringLiteral("kind")] = QStringLiteral("integer");
            // A JSON double holds every 32-bit unsigned value exactly.
            o[QStringLiteral("data")] = double(v.integer);
        }
        vals.append(o);
    }
    QJsonObject o;
    o[QStringLiteral("name")] = name;
    o[QStringLiteral("values")] = vals;
    o[QStringLiteral("keys")] = keys;
    return o;
}

std::optional<RegValue> valueFromJson(const QJsonObject& o) {
    const QJsonValue kind = o.value(QStringLiteral("kind"));
    const QJsonValue data = o.value(QStringLiteral("data"));
    if (kind == QJsonValue(QStringLiteral("text")) && data.isString())
        return RegValue::ofText(data.toString());
    if (kind == QJsonValue(QStringLiteral("integer")) && data.isDouble()) {
        const double d = data.toDouble();
        // Only whole numbers from 0 to 4294967295 are accepted: 1.5, -1 or 4294967296 each reject
        // the value.
        if (d >= 0 && d <= 4294967295.0 && std::floor(d) == d)
            return RegValue::ofInteger(std::uint32_t(d));
    }
    return std::nullopt;
}

} // namespace

QJsonObject RegistryTree::toJson() const {
    struct Writer {
        static QJsonObject write(const Node& n) {
            QJsonArray keys;
            for (const auto& c : n.children)
                keys.append(write(*c));
            return nodeToJson(n.name, n.values, keys);
        }
    };
    return Writer::write(*root_);
}

std::optional<RegistryTree> RegistryTree::fromJson(const QJsonObject& json) {
    struct Reader {
        static bool read(const QJsonObject& o, Node& n, bool isRoot) {
            const QJsonValue name = o.value(QStringLiteral("name"));
            const QJsonValue values = o.value(QStringLiteral("values"));
            const QJsonValue keys = o.value(QStringLiteral("keys"));
            if (!name.isString() || !values.isArray() || !keys.isArray())
                return false;
            n.name = name.toString();
            // isRoot != isEmpty demands an empty name at the root and a non-empty one everywhere
            // else; a backslash would break path splitting.
            if (isRoot != n.name.isEmpty() || n.name.contains(QLatin1Char('\\')) ||
                n.name.size() > kMaxKeyNameLength)
                return false;
            for (const QJsonValue& v : values.toArray()) {
                const QJsonValue valueName = v.toObject().value(QStringLiteral("name"));
                const auto value = valueFromJson(v.toObject());
                // A non-object converts to an empty object and still fails here; a value name
                // repeated in any case rejects the document.
                if (!v.isObject() || !valueName.isString() || !value ||
                    n.value(valueName.toString()) != n.values.cend())
                    return false;
                n.values.emplace_back(valueName.toString(), *value);
            }
            for (const QJsonValue& k : keys.toArray()) {
                if (!k.isObject())
                    return false;
                auto child = std::make_unique<Node>();
                // The child's name is known only after reading it, so the duplicate check comes
                // second.
                if (!read(k.toObject(), *child, false) || n.child(child->name))
                    return false;
                n.children.push_back(std::move(child));
            }
            return true;
        }
    };
    // The result is returned only after the whole document has been read successfully; any failure
    // yields nullopt.
    RegistryTree tree;
    if (!Reader::read(json, *tree.root_, true))
        return std::nullopt;
    return tree;
}

} // namespace vc
