#pragma once

#include <QString>

namespace vc {

class Shell {
public:
    virtual ~Shell() = default;
    // Opens a file with its program, or an address in the default browser.
    virtual bool open(const QString& target) = 0;
};

} // namespace vc
