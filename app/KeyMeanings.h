// What each key of the main window does, in words, for the shortcuts window. The keys themselves
// come from the window's key table (KeyBinding.h); a key bound without a meaning here is listed
// with an empty one.
#pragma once

#include <QKeySequence>

// The meaning of a one-key sequence; "" for a key it does not know.
const char* KeyMeaning(const QKeySequence& key);
