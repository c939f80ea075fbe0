#pragma once

#include <QString>
#include <memory>

class QWidget;

// The file dialogs of the list's export and import; tests answer them without a dialog. An empty
// name means the person cancelled.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    virtual QString SaveFileName(QWidget* owner, const QString& title, const QString& filter) = 0;
    virtual QString OpenFileName(QWidget* owner, const QString& title, const QString& filter) = 0;
};

// Qt's file dialogs.
std::unique_ptr<IFileDialogs> CreateQtFileDialogs();
