#include "app/PointrelApp.h"

#include "platform/PlatformServices.h"
#include "storage/Connection.h"
#include "storage/DatabaseError.h"
#include "ui/Globals.h"
#include "ui/MessageBox.h"
#include "ui/PointrelDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

CPointrelApp::CPointrelApp() = default;

CPointrelApp::~CPointrelApp() {
    SetProcessEndHook(nullptr);
}

QString CPointrelApp::ApplicationName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString CPointrelApp::DatabasePath() {
    // The whole path of the executable, however deep its folder lies.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Empty_data.mdb"));
}

CPointrelDlg* CPointrelApp::InitInstance(std::unique_ptr<PlatformServices> platform) {
    m_platform = std::move(platform);
    const QString name = ApplicationName();
    SetApplicationName(name);
    if (!m_platform->instanceGuard->Acquire(name.toStdString())) {
        ShowMessage(nullptr, QStringLiteral("注意：程序已在运行中,请勿重复打开！"));
        // A person who starts the program again has usually lost its window: the running copy
        // brings it back.
        m_platform->instanceGuard->ActivateHolder();
        TerminateProcess(0);
        return nullptr;
    }
    try {
        m_pConnection = std::make_unique<Connection>();
        m_pConnection->Open(DatabasePath());
    } catch (const DatabaseError&) {
        ShowMessage(nullptr, QStringLiteral("数据库连接失败，确认数据库Empty_data.mdb是否在当前路径下!"));
        return nullptr;
    }
    // The exit path ends the process at once; the database is closed first, so that nothing stays
    // behind in a journal or write-ahead log.
    SetProcessEndHook([this] { CloseConnection(); });
    m_mainWindow = std::make_unique<CPointrelDlg>(*m_pConnection, *m_platform);
    m_mainWindow->OnInitDialog();
    m_mainWindow->show();
    m_platform->instanceGuard->ListenForActivation(
        [window = m_mainWindow.get()] { window->ShowMainWindow(); });
    return m_mainWindow.get();
}

void CPointrelApp::CloseConnection() {
    if (m_pConnection && m_pConnection->State() != 0)
        m_pConnection->Close();
}

int CPointrelApp::ExitInstance() {
    SetProcessEndHook(nullptr);
    m_mainWindow.reset();
    CloseConnection();
    m_pConnection.reset();
    return 0;
}
