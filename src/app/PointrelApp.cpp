#include "app/PointrelApp.h"
#include "app/CommandLine.h"
#include "app/RequestAnswers.h"
#include "controllers/ExecutionCycle.h"
#include "rules/Texts.h"
#include "window/QText.h"

#include "platform/ExecutableFile.h"
#include "platform/PlatformServices.h"
#include "storage/Connection.h"
#include "storage/DatabaseError.h"
#include "storage/GrantStore.h"
#include "storage/StepTransfer.h"
#include "window/PointrelDlg.h"
#include "window/StepListModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <thread>

namespace {
const QString kAlreadyRunning = QText(Texts::kAlreadyRunning);
const QString kLockUnusable = QText(Texts::kLockUnusable);
const QString kNoDatabase = QText(Texts::kNoDatabase);
} // namespace

CPointrelApp::CPointrelApp(std::string databaseFile)
    : m_databaseFile(std::move(databaseFile)), m_answers(m_databaseFile, [this](std::function<void()> task) {
          if (m_mainWindow)
              QTimer::singleShot(0, m_mainWindow.get(), std::move(task));
      }) {}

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
    const std::string name = ApplicationName().toStdString();
    IInstanceGuard& guard = *m_platform->instanceGuard;
    GuardOutcome outcome = guard.Acquire(name, m_databaseFile);
    // The holder may be no window but a command at work on the file (an export, an import): it is
    // waited for, a little, rather than called a running copy.
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (outcome.state == GuardOutcome::State::HeldElsewhere) {
        // A person who starts the program again has usually lost its window: the running copy brings
        // it back at once, beside this note.
        const HolderAnswer shown = guard.AskHolder(name, m_databaseFile, RequestFor(CommandKind::Show));
        if ((shown.reached && shown.exitCode == 0) || std::chrono::steady_clock::now() > waitUntil)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        outcome = guard.Acquire(name, m_databaseFile);
    }
    if (outcome.state == GuardOutcome::State::HeldElsewhere) {
        boxes.Warning(nullptr, kAlreadyRunning);
        m_platform->terminateProcess(0);
        return nullptr;
    }
    if (outcome.state == GuardOutcome::State::Unusable) {
        // Nothing may be running: the person is told what stands in the way, and where.
        boxes.Warning(nullptr,
                      kLockUnusable + QFile::decodeName(QByteArray::fromStdString(outcome.lockPath)));
        m_platform->terminateProcess(1);
        return nullptr;
    }
    // Listening from here on: while a box of the start-up stands, a command learns that this copy
    // holds the file and why it does not act, and a second start finds it.
    guard.ListenForRequests(
        [this](const std::string& request, const HolderReply& reply) { m_answers.Answer(request, reply); });
    try {
        m_pConnection = std::make_unique<Connection>();
        m_pConnection->Open(m_databaseFile);
    } catch (const DatabaseError&) {
        m_answers.SetStartFailure(std::string(Texts::kNoDatabase));
        boxes.Warning(nullptr, kNoDatabase);
        return nullptr;
    }
    // The exit path ends the process at once; the database is closed first, so that nothing stays
    // behind in a journal or write-ahead log, and the command channel leaves nothing in the folders.
    m_platform->terminateProcess = [this, end = std::move(m_platform->terminateProcess)](int exitCode) {
        CloseConnection();
        m_platform->instanceGuard->RemoveChannel();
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
    m_answers.SetCommands(m_mainWindow.get());
    m_mainWindow->OnInitDialog();
    m_mainWindow->show();
    // The window still serves for editing; the person learns at once why nothing will click.
    if (m_platform->clickUnavailable)
        boxes.Warning(m_mainWindow.get(), *m_platform->clickUnavailable);
    if (m_platform->notice)
        boxes.Warning(m_mainWindow.get(), *m_platform->notice);
    return m_mainWindow.get();
}

HolderAnswer CPointrelApp::TransferWithoutWindow(const CommandLine& command, IInstanceGuard& guard,
                                                 const std::string& databaseFile) {
    const std::string name = ApplicationName().toStdString();
    if (command.kind == CommandKind::Export && command.file == "-") {
        // A read of the file, beside a running copy or not.
        Connection connection;
        try {
            connection.Open(databaseFile, Connection::Access::ReadOnly);
        } catch (const DatabaseError&) {
            return {true, 1, std::string(Texts::kNoDatabase)};
        }
        const StepTransferResult result = ExportStepsTo(connection, 1, "-");
        connection.Close();
        return {true, result.ok ? 0 : 1, WithDataFile(result.message, databaseFile)};
    }
    // Held while the file is read or written, so that no copy starts on a half-imported list.
    const GuardOutcome outcome = guard.Acquire(name, databaseFile);
    if (outcome.state == GuardOutcome::State::HeldElsewhere) {
        HolderAnswer answer = guard.AskHolder(name, databaseFile, RequestFor(command.kind, command.file));
        // It ended just now: nothing was done, and the person is told so rather than a success.
        if (!answer.reached)
            answer = {true, 1, std::string(Texts::kCommandHolderUnreachable)};
        return answer;
    }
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
    m_answers.SetCommands(nullptr);
    m_mainWindow.reset();
    CloseConnection();
    m_pConnection.reset();
    return 0;
}
