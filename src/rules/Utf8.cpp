#include "rules/Utf8.h"

bool IsUtf8(std::string_view bytes, std::size_t* badOffset) {
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const auto continuation = [&](std::size_t k) { return k < bytes.size() && (at(k) & 0xC0) == 0x80; };
    while (i < bytes.size()) {
        const unsigned char lead = at(i);
        std::size_t length = 0;
        bool ok = true;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            ok = continuation(i + 1);
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            ok = continuation(i + 1) && continuation(i + 2) && !(lead == 0xE0 && at(i + 1) < 0xA0) &&
                 !(lead == 0xED && at(i + 1) > 0x9F); // overlong; surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            ok = continuation(i + 1) && continuation(i + 2) && continuation(i + 3) &&
                 !(lead == 0xF0 && at(i + 1) < 0x90) && !(lead == 0xF4 && at(i + 1) > 0x8F);
        } else {
            ok = false;
        }
        if (!ok) {
            if (badOffset)
                *badOffset = i;
            return false;
        }
        i += length;
    }
    return true;
}
