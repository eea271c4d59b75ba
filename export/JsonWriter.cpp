/*
 * Appends JSON text to one string as values are given. A stack records whether each open object or
 * array has had a member yet, so commas fall only between members.
 */
#include "export/JsonWriter.h"

#include <cmath>
#include <cstdio>

#include <cstdio>

// After Key, the value follows the colon with no comma; otherwise every value but the first in its
// scope gets one. BeginObject, Field("a", 1), Field("b", true) gives {"a":1,"b":true}, because Key
// writes its name through String, which calls this.
void JsonWriter::Separate()
{
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (!firstInScope.empty()) {
        if (!firstInScope.back()) {
            text += ',';
        }
        firstInScope.back() = false;
    }
}

void JsonWriter::BeginObject()
{
    Separate();
    text += '{';
    firstInScope.push_back(true);
}

void JsonWriter::EndObject()
{
    text += '}';
    firstInScope.pop_back();
}

void JsonWriter::BeginArray()
{
    Separate();
    text += '[';
    firstInScope.push_back(true);
}

void JsonWriter::EndArray()
{
    text += ']';
    firstInScope.pop_back();
}

void JsonWriter::Key(const std::string& key)
{
    String(key);
    text += ':';
    afterKey = true;
}

void JsonWriter::Int(int64_t value)
{
    Separate();
    text += std::to_string(value);
}

void JsonWriter::Number(double value)
{
    Separate();
    if (!std::isfinite(value)) {
        text += "null";
        return;
    }
    char number[32];
    // %.6g keeps six significant digits, so 1234567.0 is written as 1.23457e+06.
    snprintf(number, sizeof number, "%.6g", value);
    text += number;
}

void JsonWriter::Bool(bool value)
{
    Separate();
    text += value ? "true" : "false";
}

void JsonWriter::String(const std::string& value)
{
    Separate();
    text += '"';
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    text += '"';
}
