#pragma once

#include <cstddef>
#include <string_view>

// Whether bytes are well-formed UTF-8 (shortest forms only, no surrogates, nothing above U+10FFFF);
// where the first bad byte is otherwise.
bool IsUtf8(std::string_view bytes, std::size_t* badOffset = nullptr);
