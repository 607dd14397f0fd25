/*
 * Draws and lays out the registration window's picture code: a random run of table characters,
 * each with a random size, colour, weight and offset, placed left to right and narrowed when the
 * run is too wide. All randomness comes through the RandomInt passed in.
 */
#include "client/account/picturecode.h"

#include <QRandomGenerator>

namespace vc {

namespace {

constexpr int kDraws = 4;
constexpr int kDrawnPositions = 62; // 0 to 61
constexpr int kColourParts[] = {0, 64, 128, 192};

} // namespace

RandomInt systemRandom() {
    return [](int bound) { return static_cast<int>(QRandomGenerator::global()->bounded(bound)); };
}

// Built once as 63 entries: "0" at 0, '0'-'9' at 1-10, 'A'-'Z' at 11-36 and 'a'-'z' at 37-62.
const QList<QString>& pictureCodeTable() {
    static const QList<QString> table = [] {
        QList<QString> t{QStringLiteral("0")};
        for (char c = '0'; c <= '9'; ++c)
            t << QString(QLatin1Char(c));
        for (char c = 'A'; c <= 'Z'; ++c)
            t << QString(QLatin1Char(c));
        for (char c = 'a'; c <= 'z'; ++c)
            t << QString(QLatin1Char(c));
        // Letters that read like digits or each other.
        for (const int empty : {19, 25, 45, 48, 51})
            t[empty].clear();
        return t;
    }();
    return table;
}

PictureCode drawPictureCode(const RandomInt& random) {
    PictureCode code;
    // The random calls come in a fixed order: four text draws, then seven per character. Because a
    // cleared position adds nothing, text and glyphs may hold fewer than four entries.
    for (int i = 0; i < kDraws; ++i)
        code.text += pictureCodeTable().value(random(kDrawnPositions));
    for (const QChar c : code.text) {
        PictureGlyph g;
        g.character = c;
        g.pointSize = 9 + random(10);
        g.red = kColourParts[random(4)];
        g.green = kColourParts[random(4)];
        g.blue = kColourParts[random(4)];
        g.bold = random(2) == 1;
        g.dx = random(2);
        g.dy = random(2);
        code.glyphs << g;
    }
    return code;
}

PictureLayout layoutPicture(const PictureCode& code,
                            const std::function<int(const PictureGlyph&)>& width,
                            int pictureWidth) {
    PictureLayout layout;
    // Example: widths 10 and 10 with dx 0 and 1 give x values 2 and 15, and the run ends at 27. A
    // pictureWidth of 100 against an end of 120 gives a scale of about 0.83.
    int x = 2;
    for (const PictureGlyph& g : code.glyphs) {
        layout.x << x + g.dx;
        x = layout.x.last() + width(g) + 2;
    }
    if (x > pictureWidth)
        layout.scale = static_cast<double>(pictureWidth) / x;
    return layout;
}

bool pictureCodeMatches(const QString& typed, const QString& yzmcode) {
    return typed.toLower() == yzmcode.toLower();
}

} // namespace vc
