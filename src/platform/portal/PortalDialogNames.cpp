#include "platform/portal/PortalDialogNames.h"

#include <QRegularExpression>
#include <libintl.h>

namespace {
constexpr const char* kDomain = "xdg-desktop-portal-gnome";

QString Translated(const char* text) {
    return QString::fromUtf8(dgettext(kDomain, text));
}
} // namespace

PortalDialogNames GnomePortalDialogNames() {
    // The dialog finds its texts in the system's locale folder, in the language of the session's
    // locale settings; so does this process, which has the same settings.
    static const bool bound = [] {
        bindtextdomain(kDomain, "/usr/share/locale");
        bind_textdomain_codeset(kDomain, "UTF-8");
        return true;
    }();
    (void)bound;
    return {Translated("Remote desktop"), Translated("Allow remote interaction"),
            WithoutAccessKey(Translated("_Share")),
            Translated("Select monitor to share with the requesting application")};
}

QString WithoutAccessKey(const QString& label) {
    // Languages that keep the Latin key in brackets after their own word.
    static const QRegularExpression bracketed(QStringLiteral("\\s*\\(_[^)]\\)"));
    QString text = label;
    text.remove(bracketed);
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('_')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('_'))
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}
