#pragma once

// The window's messages go through the message boxes of the platform services it is given
// (CPointrelDlg::ShowMessage).
#include "platform/MessageBoxes.h"

#include <QString>

// The application name: the executable's file name without folder and extension.
void SetApplicationName(const QString& name);
QString ApplicationName();
