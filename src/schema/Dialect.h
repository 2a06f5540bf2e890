#pragma once
// What a statement may say on the database at hand, told once, when a connection opens: how
// yes/no values are written, which types a table is defined with, whether the set-based
// statements of the bulk engine run there, and how its work tables are named and filled. Every
// statement builder and engine asks this one object.
#include <QString>

namespace velthorn::schema {

// The database system a connection reaches, as far as the statements differ for it.
enum class System {
    SqliteFile,  // an embedded SQLite file (also the price lists, demos and tests' databases)
    AccessFile,  // an Access file through its ODBC driver
    SqlServer,
    PostgreSql,  // through psqlODBC registered as "SQL Server" (the tests' server)
    SqliteOdbc,  // a SQLite file through its ODBC driver (the same)
    Other,       // a system whose ODBC driver names it otherwise
};

class Dialect {
  public:
    // An embedded SQLite file.
    Dialect() = default;
    Dialect(System system, bool yesNoAsNumbers)
        : system_(system), yesNoAsNumbers_(yesNoAsNumbers) {}
    // A connection through ODBC: the system as its driver names it (SQL_DBMS_NAME), reached by a
    // connection string of SQL Server's kind (whose yes/no values are 1 and 0) or another.
    static Dialect ForOdbc(const QString& dbmsName, bool sqlServerKind);
    // The same systems named for tests and the demo writer.
    static Dialect SqliteFile() { return {}; }
    static Dialect Server() { return {System::SqlServer, true}; }

    System system() const { return system_; }
    // What the driver called the system, for the trace ("SQLite", "PostgreSQL").
    QString name() const;
    // SQL Server has no True/False literals: yes/no is written 1/0 there.
    bool yesNoAsNumbers() const { return yesNoAsNumbers_; }
    // Tables are defined with a server's types (numeric(19,4), smallint) rather than SQLite's
    // and Access's (CURRENCY, YESNO).
    bool serverTypes() const {
        return system_ != System::SqliteFile && system_ != System::AccessFile;
    }
    // The bulk engine's set-based statements and temporary work tables run here.
    bool takesSetStatements() const;
    // A table may be copied on the database itself, and compared there row by row (EXCEPT).
    bool copiesTablesThere() const {
        return system_ == System::SqlServer || system_ == System::PostgreSql ||
               system_ == System::SqliteOdbc;
    }
    // Several rows in one insert.
    bool multiRowInserts() const { return system_ != System::AccessFile; }
    // A work table's name as statements write it (SQL Server's temporary tables start with #).
    QString Work(const char* name) const;
    // At most this many rows in one multi-row insert of a table of `columns` columns.
    int RowsPerInsert(int columns) const;

    friend bool operator==(const Dialect& a, const Dialect& b) {
        return a.system_ == b.system_ && a.yesNoAsNumbers_ == b.yesNoAsNumbers_;
    }

  private:
    System system_ = System::SqliteFile;
    bool yesNoAsNumbers_ = false;
};

}  // namespace velthorn::schema
