#pragma once

#include <QString>
#include <string_view>

// A UTF-8 text of the program as Qt shows it.
inline QString QText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
