#pragma once

class QLineEdit;

namespace vc {

// Masks an edit with "*", as the service's windows show passwords.
void maskPassword(QLineEdit* edit);

} // namespace vc
