// The few calls every database of the program makes around its statements: a plain statement,
// one number read, and a write transaction undone unless all of it succeeds.
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "store/SqliteStatement.h"

inline int Execute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

inline int ReadInteger(sqlite3* db, const char* sql, int64_t* value)
{
    SqliteStatement statement(db, sql);
    *value = statement.Step() ? statement.Integer(0) : 0;
    return statement.Result();
}

// Runs `work` (an SQLite result) in a write transaction, undone unless all of it succeeds.
template <typename Work>
int InTransaction(sqlite3* db, const Work& work)
{
    int result = Execute(db, "BEGIN IMMEDIATE");
    if (result != SQLITE_OK) {
        return result;
    }
    result = work();
    if (result == SQLITE_OK) {
        result = Execute(db, "COMMIT");
    }
    if (result != SQLITE_OK && sqlite3_get_autocommit(db) == 0) {
        Execute(db, "ROLLBACK");
    }
    return result;
}
