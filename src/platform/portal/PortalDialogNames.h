#pragma once

#include <QString>

// What GNOME's remote-desktop dialog (drawn by xdg-desktop-portal-gnome) calls itself, its switch for
// the pointer and its button, in the person's language: looked up in the translations that package
// installs, as the dialog itself does, so the program names them exactly as the person will read them.
struct PortalDialogNames {
    QString title;        // "Remote desktop"
    QString remoteSwitch; // "Allow remote interaction"
    QString shareButton;  // "_Share", without its access key
    QString screenList;   // the caption over the list where the screens to share are chosen
};
PortalDialogNames GnomePortalDialogNames();

// A label as the person reads it: the access key mark dropped ("_Share" → "Share",
// "分享(_S)" → "分享", "a__b" → "a_b").
QString WithoutAccessKey(const QString& label);
