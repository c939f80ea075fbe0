#pragma once

#include <optional>
#include <string>

// UTF-8 (the program's text and file names) to the system's UTF-16 and back.
std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);
