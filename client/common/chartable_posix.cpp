/*
 * Builds the simplified-to-traditional character map from the system's opencc dictionary file.
 * Each lexicon entry's key and its first value go to addCharacterPair, which keeps only
 * single-code-point pairs of equal UTF-16 length; a missing file yields an empty map.
 */
#include "client/common/chartable.h"

#include <QString>
#include <cstdio>
#include <exception>
#include <memory>
#include <opencc/Exception.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/MarisaDict.hpp>

namespace vc {

namespace {

constexpr const char* kCharacterTable = "/usr/share/opencc/STCharacters.ocd2";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

QString fromStd(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

CharMap loadCharacterTable() {
    CharMap map;
    // The unique_ptr closes the FILE on every return path, including after an exception from the
    // dictionary reader.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(kCharacterTable, "rb"));
    if (!file)
        return map;
    try {
        const opencc::MarisaDictPtr dict = opencc::MarisaDict::NewFromFile(file.get());
        const opencc::LexiconPtr lexicon = dict->GetLexicon();
        map.reserve(qsizetype(lexicon->Length()));
        for (const auto& entry : *lexicon) {
            if (entry->NumValues() != 0)
                addCharacterPair(map, fromStd(entry->Key()), fromStd(entry->Values().front()));
        }
    } catch (const opencc::Exception&) {
        // Clearing drops the pairs added before the failure, so callers get either the whole table
        // or an empty one.
        map.clear();
    } catch (const std::exception&) {
        map.clear();
    }
    return map;
}

} // namespace vc
