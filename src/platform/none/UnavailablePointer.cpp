/*
 * Maps each cause to the text the person reads, converted from UTF-8 to a QString.
 */
#include "platform/none/UnavailablePointer.h"

#include "rules/Texts.h"

namespace {
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

QString NoClickReason(NoClickCause cause, const QString& detail) {
    switch (cause) {
    case NoClickCause::NoVirtualPointer:
        return Text(Texts::kNoClickWayland);
    case NoClickCause::NoCompositor:
        return Text(Texts::kNoClickNoCompositor);
    case NoClickCause::NoWaylandBackend:
        return Text(Texts::kNoClickNoWaylandBackend);
    case NoClickCause::OtherQtPlatform:
        // The detail replaces the text's placeholder; causes whose case has no arg() ignore it.
        return Text(Texts::kNoClickOtherPlatform).arg(detail);
    case NoClickCause::NoXTest:
        return Text(Texts::kNoClickNoXTest);
    case NoClickCause::NoXServer:
        return Text(Texts::kNoClickNoXServer);
    case NoClickCause::NoX11Backend:
        return Text(Texts::kNoClickNoX11Backend);
    case NoClickCause::KwinNotAllowed:
        return Text(Texts::kNoClickKwin).arg(detail);
    }
    // Reached only by a value outside the enum, which gives an empty text. With no default case, a
    // compiler can warn about a cause left out.
    return {};
}
