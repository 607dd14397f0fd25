#include "client/common/codepage.h"
#include "updater/updateplan.h"
#include "updater/updatereply.h"

#include <cstddef>
#include <cstdint>

// Any update check reply, decoded as the updater decodes it, then checked as
// the updater checks its entries before fetching anything.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& text :
         {QString::fromUtf8(bytes), vc::decodeCodePage(bytes, QStringLiteral("GBK"))}) {
        const vc::UpdateInfo info = vc::readUpdateReply(text);
        (void)vc::planUpdate(QStringLiteral("/nonexistent/vcfuzz"), info.updatefiles);
        (void)vc::targetInside(QStringLiteral("/nonexistent/vcfuzz"), info.mainfile);
    }
    return 0;
}
