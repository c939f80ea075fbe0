/*
 * Keeps one application name for the process, "Pointrel" until SetApplicationName replaces it.
 */
#include "window/MessageBox.h"

namespace {
QString g_applicationName = QStringLiteral("Pointrel");
} // namespace

void SetApplicationName(const QString& name) {
    g_applicationName = name;
}
QString ApplicationName() {
    return g_applicationName;
}
