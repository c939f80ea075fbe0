/*
 * Builds the text of desktop entries and judges whether a path can be named in one. Both entry
 * builders pass the name through string escaping alone, while the path is first quoted as an Exec
 * argument and then string-escaped. The check for launchers is separate: the builders do not call
 * it, so a caller has to ask first.
 */
#include "platform/xdg/DesktopEntry.h"

std::string DesktopEntryString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Two layers of escaping in a fixed order, argument quoting first and the file's string type last,
// as a reader undoes them in reverse. A "$" becomes "\$" and then "\\$" in the file; a single
// backslash ends up as four.
std::string DesktopEntryExec(std::string_view executablePath) {
    // Inside double quotes a backslash must precede '"', '`', '$' and '\'.
    std::string quoted = "\"";
    for (const char c : executablePath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted.push_back('\\');
        if (c == '%')
            quoted.push_back('%'); // "%%" is a literal percent sign, not a field code
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return DesktopEntryString(quoted);
}

namespace {
// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned long code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would exceed
        // U+10FFFF, so they fall through to the refusal.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // E0 80 80 decodes to 0 and is refused as overlong, ED A0 80 to the surrogate 0xD800.
        // Two-byte forms need no such check, as C2 already starts at 0x80.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}
} // namespace

bool LaunchersCanStart(std::string_view executablePath) {
    for (const char c : executablePath) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return IsUtf8(executablePath);
}

std::string AutostartEntry(std::string_view name, std::string_view executablePath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" +
           DesktopEntryString(name) +
           "\n"
           "Exec=" +
           DesktopEntryExec(executablePath) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string FakeInputEntry(std::string_view name, std::string_view executablePath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" +
           DesktopEntryString(name) +
           "\n"
           "Exec=" +
           DesktopEntryExec(executablePath) +
           "\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
}
