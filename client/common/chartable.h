#pragma once

#include <QHash>
#include <QStringView>

namespace vc {

// Simplified -> Traditional, code point to code point. Only entries that keep
// the UTF-16 length are kept, so a conversion never shifts positions in a text.
using CharMap = QHash<char32_t, char32_t>;

// The built-in table (opencc's data, the first choice of each character);
// empty only if the build left it out.
CharMap loadCharacterTable();

// Adds `from` -> `to` when each is one code point and both take as many UTF-16 units.
void addCharacterPair(CharMap& map, QStringView from, QStringView to);

} // namespace vc
