#include "app/PointrelApp.h"
#include "app/CommandLine.h"
#include "rules/Texts.h"
#include "window/QText.h"

#include "platform/PlatformServices.h"
#include "platform/posix/ExecutableFile.h"
#include "storage/Connection.h"
#include "storage/DatabaseError.h"
#include "storage/GrantStore.h"
#include "storage/StepTransfer.h"
#include "window/PointrelDlg.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {
// Which copy's list a command changed or read: the running one may be another copy of the program.
std::string WithDataFile(const std::string& message, const std::string& databaseFile) {
    return message + "\n" + std::string(Texts::kTransferDataFile) + databaseFile;
}

const QString kAlreadyRunning = QText(Texts::kAlreadyRunning);
const QString kLockUnusable = QText(Texts::kLockUnusable);
const QString kNoDatabase = QText(Texts::kNoDatabase);
} // namespace

CPointrelApp::CPointrelApp(std::string databaseFile) : m_databaseFile(std::move(databaseFile)) {}

CPointrelApp::~CPointrelApp() = default;

QString CPointrelApp::ApplicationName() {
    // From the executable itself, so that a command run without the toolkit names the same copy.
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(ExecutableFile()))).completeBaseName();
}

std::string CPointrelApp::DatabaseFile() {
    // The whole path of the executable, however deep its folder lies and whatever bytes name it.
    return FolderOf(ExecutableFile()) + "/Empty_data.mdb";
}

QString CPointrelApp::DatabasePath() {
    return QFile::decodeName(QByteArray::fromStdString(DatabaseFile()));
}

CPointrelDlg* CPointrelApp::InitInstance(std::unique_ptr<PlatformServices> platform) {
    m_platform = std::move(platform);
    IMessageBoxes& boxes = *m_platform->messageBoxes;
    const QString name = ApplicationName();
    const GuardOutcome guard = m_platform->instanceGuard->Acquire(name.toStdString(), m_databaseFile);
    if (guard.state == GuardOutcome::State::HeldElsewhere) {
        // A person who starts the program again has usually lost its window: the running copy brings
        // it back at once, beside this note.
        m_platform->instanceGuard->AskHolder(name.toStdString(), RequestFor(CommandKind::Show));
        boxes.Warning(nullptr, kAlreadyRunning);
        m_platform->terminateProcess(0);
        return nullptr;
    }
    if (guard.state == GuardOutcome::State::Unusable) {
        // Nothing may be running: the person is told what stands in the way, and where.
        boxes.Warning(nullptr, kLockUnusable + QFile::decodeName(QByteArray::fromStdString(guard.lockPath)));
        m_platform->terminateProcess(1);
        return nullptr;
    }
    try {
        m_pConnection = std::make_unique<Connection>();
        m_pConnection->Open(m_databaseFile);
    } catch (const DatabaseError&) {
        boxes.Warning(nullptr, kNoDatabase);
        return nullptr;
    }
    // The exit path ends the process at once; the database is closed first, so that nothing stays
    // behind in a journal or write-ahead log.
    m_platform->terminateProcess = [this, end = std::move(m_platform->terminateProcess)](int exitCode) {
        CloseConnection();
        end(exitCode);
    };
    if (m_platform->pointerAccess)
        m_platform->pointerAccess->KeepGrantIn(
            [this] { return QString::fromStdString(GrantStore::Read(*m_pConnection)); },
            [this](const QString& token) {
                try {
                    GrantStore::Write(*m_pConnection, token.toStdString());
                } catch (const DatabaseError&) {
                    // Without it the desktop asks again at the next start; nothing else is lost.
                }
            });
    m_mainWindow = std::make_unique<CPointrelDlg>(*m_pConnection, *m_platform, *m_clock);
    m_mainWindow->OnInitDialog();
    m_mainWindow->show();
    m_platform->instanceGuard->ListenForRequests(
        [this](const std::string& request) { return AnswerRequest(request); });
    // The window still serves for editing; the person learns at once why nothing will click.
    if (m_platform->clickUnavailable)
        boxes.Warning(m_mainWindow.get(), *m_platform->clickUnavailable);
    return m_mainWindow.get();
}

HolderAnswer CPointrelApp::AnswerRequest(const std::string& request) {
    CPointrelDlg* window = m_mainWindow.get();
    const CommandLine command = ParseRequest(request);
    switch (command.kind) {
    case CommandKind::Show:
        window->ShowMainWindow();
        break;
    case CommandKind::Capture: {
        const bool wasCapturing = window->Capturing();
        window->OnHotKey(kHotKeyCapture);
        // Where capture goes through an overlay it waits for the cycle's end: said, not silent.
        if (!wasCapturing && !window->Capturing())
            return {true, 1, std::string(Texts::kCaptureWhileRunning)};
        break;
    }
    case CommandKind::Run:
        window->OnHotKey(kHotKeyRun);
        break;
    case CommandKind::Window:
        window->OnHotKey(kHotKeyWindow);
        break;
    case CommandKind::Export:
    case CommandKind::Import: {
        // Through the window, so that its list follows an import (refused while the cycle runs).
        const StepTransferResult result = command.kind == CommandKind::Export
                                              ? window->ExportToFile(command.file)
                                              : window->ImportFromFile(command.file);
        return {true, result.ok ? 0 : 1, WithDataFile(result.message, m_databaseFile)};
    }
    case CommandKind::Quit:
        // After the answer has gone out: the exit path ends the process where it stands.
        QTimer::singleShot(0, window, [window] { window->OnHotKey(kHotKeyQuit); });
        break;
    default:
        return {true, 2, command.error.empty() ? std::string(Texts::kCommandUnknownRequest) : command.error};
    }
    return {true, 0, {}};
}

HolderAnswer CPointrelApp::TransferWithoutWindow(const CommandLine& command, IInstanceGuard& guard,
                                                 const std::string& databaseFile) {
    // Held while the file is read or written, so that no copy starts on a half-imported list.
    const GuardOutcome outcome = guard.Acquire(ApplicationName().toStdString(), databaseFile);
    if (outcome.state == GuardOutcome::State::HeldElsewhere)
        return guard.AskHolder(ApplicationName().toStdString(), RequestFor(command.kind, command.file));
    if (outcome.state == GuardOutcome::State::Unusable)
        return {true, 1, std::string(Texts::kLockUnusable) + outcome.lockPath};
    Connection connection;
    try {
        connection.Open(databaseFile);
    } catch (const DatabaseError&) {
        return {true, 1, std::string(Texts::kNoDatabase)};
    }
    const StepTransferResult result = command.kind == CommandKind::Export
                                          ? ExportSteps(connection, command.file)
                                          : ImportSteps(connection, command.file);
    connection.Close();
    return {true, result.ok ? 0 : 1, WithDataFile(result.message, databaseFile)};
}

void CPointrelApp::CloseConnection() {
    if (m_pConnection && m_pConnection->State() != 0)
        m_pConnection->Close();
}

int CPointrelApp::ExitInstance() {
    m_mainWindow.reset();
    CloseConnection();
    m_pConnection.reset();
    return 0;
}
