/*
 * Builds the text of desktop entry files and judges which program paths the launchers will start.
 * Escaping has two layers in a fixed order: DesktopEntryExec quotes the path as one argument, then
 * passes the result to DesktopEntryString for the file's own string escapes. A name goes through
 * the second layer alone. The two entry builders don't consult LaunchersCanStart, so a caller that
 * cares must ask it first.
 */
#include "platform/xdg/DesktopEntry.h"

#include "rules/Utf8.h"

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

std::string DesktopEntryExec(std::string_view executablePath) {
    // Inside double quotes a backslash must precede '"', '`', '$' and '\'.
    std::string quoted = "\"";
    // For /a$b this loop gives "/a\$b", and the string layer then writes "/a\\$b". Escaping in the
    // other order would leave the backslash added here undoubled.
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

bool LaunchersCanStart(std::string_view executablePath) {
    for (const char c : executablePath) {
        // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative, fall
        // below 0x20 and refuse non-ASCII paths.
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
