#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace vc {

// A random integer from 0 to bound - 1.
using RandomInt = std::function<int(int bound)>;
// The system's generator, seeded by the system.
RandomInt systemRandom();

// How one character of the picture is drawn; the window turns it into pixels.
struct PictureGlyph {
    QChar character;
    int pointSize = 9; // 9 to 18
    int red = 0;       // each part 0, 64, 128 or 192
    int green = 0;
    int blue = 0;
    bool bold = false;
    int dx = 0; // 0 or 1, added to the current x
    int dy = 0; // 0 or 1
};

// The registration window's picture code (a captcha that never leaves the machine).
struct PictureCode {
    QString text; // `yzmcode`: at most four characters
    QList<PictureGlyph> glyphs;
};

// The code table: positions 0 to 62, where 0 holds "0", 1-62 the digits, capitals
// and small letters, and the positions of I, O, i, l and o hold nothing.
const QList<QString>& pictureCodeTable();

// Four draws from positions 0 to 61 (so "z", at 62, never comes); a draw of an
// empty position adds nothing. Then each character's look.
PictureCode drawPictureCode(const RandomInt& random);

// Where each character of the picture starts (the first at 2, each next one 2
// after the previous character's width, each shifted by its dx), and the
// horizontal scale that keeps the whole run inside `pictureWidth`: 1 when it fits.
// Large characters can run past the picture, and a code the user cannot read
// whole cannot be typed, so such a run is narrowed.
struct PictureLayout {
    QList<int> x;
    double scale = 1.0;
};
PictureLayout layoutPicture(const PictureCode& code,
                            const std::function<int(const PictureGlyph&)>& width, int pictureWidth);

// The comparison of the typed code: letter case aside, not trimmed.
bool pictureCodeMatches(const QString& typed, const QString& yzmcode);

} // namespace vc
