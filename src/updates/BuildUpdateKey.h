#pragma once

#include <QByteArray>

// For a program's entry only: the update key its target was configured with
// (LANTERNFOX_UPDATE_PUBLIC_KEY in the top CMakeLists.txt), base64; empty when there is none.
inline QByteArray buildUpdateKeyText()
{
#ifdef LANTERNFOX_UPDATE_PUBLIC_KEY
    return QByteArrayLiteral(LANTERNFOX_UPDATE_PUBLIC_KEY);
#else
    return {};
#endif
}
