// The product-database connection: Access file with its password retry, or SQL Server by either
// connection kind, and its renewal.
#include "base/Error.h"
#include "base/Text.h"
#include "form/frmCorvatel.h"
#include "sql/ConnectionKinds.h"

namespace velthorn {

void frmCorvatel::OpenDataConnection() {
    if (view_.Value(Control::optAccess) == 1) {
        OpenAccessConnection();
        return;
    }
    const QString server = view_.Text(Control::txtServer);
    const QString database = view_.Text(Control::txtdbq);
    const QString uid = view_.Text(Control::txtuid);
    const QString pwd = view_.Text(Control::txtpwd);
    if (view_.Value(Control::chkComType) == 1) {
        cnData->setConnectionString(sql::SqlServerConnectionString(server, uid, pwd, database));
        cnData->setCommandTimeout(sql::kServerCommandTimeout);
        cnData->setCursorLocation(sql::adUseServer);
        cnData->Open(QString(), QString(), QString(), -1);
    } else {
        cnData->setCommandTimeout(sql::kServerCommandTimeout);
        cnData->setCursorLocation(sql::adUseClient);
        cnData->Open(sql::SqlOleDbConnectionString(server, database, uid, pwd), QString(),
                     QString(), -1);
    }
}

void frmCorvatel::OpenAccessConnection() {
    const auto attempt = [this](const QString& password) {
        const QString path = TrimBlanks(view_.Text(Control::txtDataSarnovik));
        const bool accdb = sql::EndsInAccdb(path);
        cnData->setConnectionString(sql::AccessConnectionString(path, accdb, password));
        cnData->setCommandTimeout(sql::kFileCommandTimeout);
        cnData->setCursorLocation(sql::adUseServer);
        cnData->Open(QString(), QString(), QString(), -1);
    };
    try {
        attempt(sql::kDataPasswordFirst);
    } catch (const VelthornError&) {
        // Any failure of the first attempt: once more with the second password. A failure of
        // that one goes to the caller.
        attempt(sql::kDataPasswordSecond);
    }
}

void frmCorvatel::RenewDataConnection() {
    if (cnData->State() == sql::adStateOpen) {
        cnData->Close();
        cnData.Release();
    }
    OpenDataConnection();
}

}  // namespace velthorn
