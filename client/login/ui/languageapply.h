#pragma once

#include "client/login/languages.h"

class QObject;

namespace vc {

// Sets the texts of one window ("login", "main" or "menu") on the objects under
// `root` found by their object names; names that are not there are skipped.
void applyLanguageTexts(QObject* root, const QString& window, const QList<LanguageText>& texts);

} // namespace vc
