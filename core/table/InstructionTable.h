// The instruction table: the 116 mnemonic keys in fill order, each key's entry, and the description texts.
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <vector>

namespace InstructionTable {

inline constexpr int EntryCount = 84;
inline constexpr int KeyCount = 116;
// The description fields are numbered Text3 … Text170: entry k's name-and-format text is field 2k+1,
// its explanation field 2k+2.
inline constexpr int FirstField = 3;
inline constexpr int LastField = 170;
// Where the program carries the description fields: an embedded resource of this library.
inline constexpr const char *Descriptions = ":/instructions/instructions.txt";

struct Key
{
    const char *mnemonic;
    int entry;
};

// The keys in the order they are added to the list.
extern const std::array<Key, KeyCount> Keys;

// The entry whose key equals the text exactly (case-sensitive, nothing trimmed), or 0 for none.
int entryFor(QStringView text);

inline int formatField(int entry)
{
    return 2 * entry + 1;
}
inline int explanationField(int entry)
{
    return 2 * entry + 2;
}

// Reads description fields from the definition's text: "@@ TextN" lines open a field, every line up to the
// next such line belongs to it, and each line ends with CR LF in the field. Index n holds field n; fields the
// text does not name stay empty.
std::vector<QString> parseFields(QStringView definition);

// The description fields the program carries, as parseFields gives them; empty if they are missing. The window
// and the terminal look-ups read them through this one function.
std::vector<QString> readFields();
// Whether the program carries its description fields, checked without reading them.
bool fieldsPresent();

// The text with its CR LF line ends made LF ones, as a terminal and an editor's hover take them.
QString lineFeeds(QString text);
// An entry's two texts as the panes show them and --print writes them, with LF line ends: the name and format,
// then the explanation. fields are readFields()'s.
QString entryText(const std::vector<QString> &fields, int entry);
// The entry's heading: the first line of its name-and-format text, trimmed.
QString heading(const std::vector<QString> &fields, int entry);

// The full-width forms of the printable ASCII characters, as an input method types them in full-width mode (ｍｏｖ).
bool isWide(QChar c);
// The character's ordinary form if it is full-width (ｍ becomes m), else the character itself.
QChar narrowed(QChar c);
// The text with its full-width characters made ordinary ones: ｍｏｖ becomes mov.
QString narrowed(QStringView text);

// The text with its printable ASCII characters made full-width ones: mov becomes ｍｏｖ.
QString widened(QStringView text);

// A mnemonic as someone may write it, made comparable with the keys: narrowed and upper case. Nothing is trimmed.
QString normalizedKey(QStringView text);

} // namespace InstructionTable
