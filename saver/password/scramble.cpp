// Password scrambling: a typed password is upper-cased and mixed in place, keeping its length
// and producing only characters that can stand in a line of an INI file.
#include "password/password.h"
#include "settings/settings.h"

// The characters a mixing step may produce: printable ASCII but the blank, "=", "[" and "]",
// the two single quotation marks of the ANSI set, and its upper half.
static BOOL IsAcceptableCharacter(BYTE c)
{
    if (c >= 0x21 && c <= 0x7E)
        return c != '=' && c != '[' && c != ']';
    return c == 0x91 || c == 0x92 || c >= 0xA0;
}

BOOL MixCharacter(char* character, BYTE keyValue)
{
    BYTE mixed;

    mixed = (BYTE)((BYTE)*character ^ keyValue);
    if (!IsAcceptableCharacter(mixed))
        return FALSE;
    *character = (char)mixed;
    return TRUE;
}

void ScramblePassword(LPSTR text)
{
    int length;
    int i;
    char c;

    AnsiUpper(text);
    length = lstrlen(text);
    if (length == 0)
        return;

    for (i = 0; i < length; i++) {
        c = text[i];
        MixCharacter(&c, (BYTE)length);
        if (i == 0) {
            MixCharacter(&c, (BYTE)PASSWORD_END_CHARACTER);
        } else {
            MixCharacter(&c, (BYTE)i);
            MixCharacter(&c, (BYTE)text[i - 1]);
        }
        text[i] = c;
    }

    if (length < 2)
        return;
    for (i = length - 1; i >= 0; i--) {
        c = text[i];
        MixCharacter(&c, (BYTE)length);
        if (i == length - 1) {
            MixCharacter(&c, (BYTE)PASSWORD_END_CHARACTER);
        } else {
            MixCharacter(&c, (BYTE)i);
            MixCharacter(&c, (BYTE)text[i + 1]);
        }
        text[i] = c;
    }
}

void ReadStoredPassword(LPSTR buffer)
{
    GetPrivateProfileString(passwordSection, passwordKey, "", buffer, PASSWORD_BUFFER_SIZE,
                            settingsFileName);
}

// The profile reader drops one pair of double quotes around a value, and a scrambled form may
// itself begin and end with one ("AA2" scrambles to "c" in quotes). Such a form is written
// inside one more pair, which the reader strips, so it reads back exactly as scrambled. Any
// other form is written bare, as every saver sharing the section writes it.
static BOOL IsQuotedAtBothEnds(LPCSTR text)
{
    int length;

    length = lstrlen(text);
    return length >= 2 && text[0] == '"' && text[length - 1] == '"';
}

void StorePassword(LPCSTR scrambled)
{
    char quoted[PASSWORD_BUFFER_SIZE + 2];

    if (!IsQuotedAtBothEnds(scrambled)) {
        WritePrivateProfileString(passwordSection, passwordKey, scrambled, settingsFileName);
        return;
    }
    quoted[0] = '"';
    lstrcpyn(quoted + 1, scrambled, PASSWORD_BUFFER_SIZE);
    lstrcat(quoted, "\"");
    WritePrivateProfileString(passwordSection, passwordKey, quoted, settingsFileName);
}

// A stored password matches the scrambled entry when the two are equal ignoring case. A
// quoted form written bare, by an earlier saver or another one sharing the file, reads back
// without its quotes; it matches too, so that its owner is not locked out.
BOOL StoredPasswordMatches(LPCSTR stored, LPCSTR scrambled)
{
    char inner[PASSWORD_BUFFER_SIZE];
    int length;

    if (lstrcmpi(stored, scrambled) == 0)
        return TRUE;
    if (!IsQuotedAtBothEnds(scrambled))
        return FALSE;
    length = lstrlen(scrambled);
    lstrcpyn(inner, scrambled + 1, length - 1);
    return lstrcmpi(stored, inner) == 0;
}
