/*
 * Chooses a window's text by language index: 2 gives the English, 3 the Chinese converted to
 * Traditional, and any other value the Chinese as given.
 */
#include "client/common/langtext.h"

#include "client/common/text.h"

namespace vc {

QString langText(int langindex, const QString& english, const QString& chinese) {
    if (langindex == 2)
        return english;
    if (langindex == 3)
        return toTraditional(chinese);
    return chinese;
}

} // namespace vc
