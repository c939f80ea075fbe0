#pragma once

#include <QDialog>

// The about box: the program's icon and display name.
class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(const QIcon& icon, const QString& programName, QWidget* parent);
};
