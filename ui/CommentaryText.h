#pragma once

#include <QByteArray>
#include <QString>

// The encodings a commentary file comes in: UTF-8, or the Windows code pages that older files
// were written in (Windows-1251 for Russian text, Windows-1250 for Polish).
enum class TextEncoding { Utf8, Utf8WithBom, Windows1251, Windows1250 };

struct DecodedCommentary {
    QString text;  // lines separated by "\n", as the memo holds them
    TextEncoding encoding = TextEncoding::Utf8;
};

// A commentary file's text: UTF-8 when its bytes are valid UTF-8, otherwise whichever of the two
// code pages reads as the more plausible text. Line breaks of any kind become "\n".
DecodedCommentary DecodeCommentary(const QByteArray& bytes);

struct EncodedCommentary {
    QByteArray bytes;
    TextEncoding encoding = TextEncoding::Utf8;  // the one the bytes are in
};

// The bytes of a commentary file for the memo's text: lines separated by carriage return and line
// feed, in the given encoding when it can hold every character, otherwise in UTF-8.
EncodedCommentary EncodeCommentary(const QString& text, TextEncoding encoding);

// Whether this Qt can convert the code page (its converters for them come from ICU).
bool CodePageAvailable(TextEncoding encoding);
