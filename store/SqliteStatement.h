// One prepared SQLite statement with its parameters bound by position, finalized when it goes.
// The first failure (preparing, binding or stepping) sticks, so a caller checks once at the end.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql)
    {
        result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    }
    ~SqliteStatement() { sqlite3_finalize(statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void BindText(int position, const std::string& text)
    {
        Keep(sqlite3_bind_text64(statement, position, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    }

    void BindInteger(int position, int64_t value) { Keep(sqlite3_bind_int64(statement, position, value)); }

    // An empty blob is bound as a zero-length blob, not as NULL.
    void BindBlob(int position, const uint8_t* bytes, size_t length)
    {
        Keep(length == 0 ? sqlite3_bind_zeroblob(statement, position, 0)
                         : sqlite3_bind_blob64(statement, position, bytes, length, SQLITE_STATIC));
    }

    // True while a row is there to read; false at the end or on failure (Result() tells which).
    bool Step()
    {
        if (result != SQLITE_OK && result != SQLITE_ROW) {
            return false;
        }
        result = sqlite3_step(statement);
        return result == SQLITE_ROW;
    }

    // SQLITE_OK once the statement ran to its end, or the first failure.
    int Result() const { return result == SQLITE_DONE || result == SQLITE_ROW ? SQLITE_OK : result; }

    int64_t Integer(int column) const { return sqlite3_column_int64(statement, column); }
    const uint8_t* Blob(int column) const
    {
        return static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
    }
    size_t BlobBytes(int column) const { return static_cast<size_t>(sqlite3_column_bytes(statement, column)); }
    std::string Text(int column) const
    {
        const unsigned char* text = sqlite3_column_text(statement, column);
        return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
    }

private:
    void Keep(int bound)
    {
        if (result == SQLITE_OK && bound != SQLITE_OK) {
            result = bound;
        }
    }

    sqlite3_stmt* statement = nullptr;
    int result = SQLITE_OK;
};
