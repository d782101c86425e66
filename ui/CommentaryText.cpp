/*
 * Reads and writes commentary files whose encoding is not recorded. Decoding takes valid UTF-8 as
 * it is; otherwise it decodes the bytes with each available code page, scores each result with
 * Plausibility and keeps the better one. Encoding tries the requested code page and falls back to
 * UTF-8 when a character cannot be held. Both directions report the encoding actually used, so a
 * later save can keep it.
 */
#include "ui/CommentaryText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const char* CodePageName(TextEncoding encoding) {
    return encoding == TextEncoding::Windows1251 ? "windows-1251" : "windows-1250";
}

bool IsCyrillic(char16_t c) { return c >= 0x0400 && c <= 0x04FF; }

bool IsRussianLetter(char16_t c) { return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451; }

bool IsPolishLetter(char16_t c) {
    static const char16_t letters[] = u"ĄąĆćĘęŁłŃńÓóŚśŹźŻż";
    for (const char16_t* p = letters; *p; ++p)
        if (*p == c) return true;
    return false;
}

// How much the text looks like the language of the code page it was decoded with: each
// non-ASCII letter of that language counts for it, every other non-ASCII character against. A
// word that mixes ASCII letters with Cyrillic ones is a word of neither language: Polish read as
// Windows-1251 gives "zaїуіж" for "zażółć", whose Cyrillic letters would otherwise count.
int Plausibility(const QString& text, TextEncoding page) {
    const auto isLanguageLetter = page == TextEncoding::Windows1251 ? IsRussianLetter : IsPolishLetter;
    int score = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (!text[i].isLetter()) {
            // Non-ASCII symbols such as punctuation count against the page; ASCII spaces, digits
            // and marks are neutral.
            if (text[i].unicode() >= 0x80) --score;
            ++i;
            continue;
        }
        qsizetype end = i;
        bool ascii = false, cyrillic = false;
        int wordScore = 0, foreign = 0;
        // A word is a run of letters; inside it, ASCII letters are only noted, and each non-ASCII
        // letter scores +1 if it belongs to the page's language and -1 if not.
        for (; end < n && text[end].isLetter(); ++end) {
            const char16_t c = text[end].unicode();
            if (c < 0x80) {
                ascii = true;
                continue;
            }
            cyrillic = cyrillic || IsCyrillic(c);
            ++foreign;
            wordScore += isLanguageLetter(c) ? 1 : -1;
        }
        // A word with one ASCII letter and three Polish letters adds +3; a word with ASCII letters
        // and three non-ASCII letters, at least one of them Cyrillic, adds -3 whatever those
        // letters are.
        score += (ascii && cyrillic) ? -foreign : wordScore;
        i = end;
    }
    return score;
}

QString MemoLines(QString text) {
    // Pairs are replaced before lone carriage returns; in the other order, each CRLF would become
    // two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

DecodedCommentary DecodeCommentary(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError()) {
        const bool bom = bytes.startsWith("\xEF\xBB\xBF");
        return {MemoLines(asUtf8), bom ? TextEncoding::Utf8WithBom : TextEncoding::Utf8};
    }
    // This start is kept only when neither code page converter exists: the bytes read one to one
    // as Latin-1, labelled UTF-8.
    DecodedCommentary best{MemoLines(QString::fromLatin1(bytes)), TextEncoding::Utf8};
    int bestScore = 0;
    bool found = false;
    // On a tie the Russian code page wins: the program's first language.
    for (TextEncoding page : {TextEncoding::Windows1251, TextEncoding::Windows1250}) {
        QStringDecoder decoder(CodePageName(page));
        // A Qt built without this converter skips the page.
        if (!decoder.isValid()) continue;
        const QString text = decoder.decode(bytes);
        const int score = Plausibility(text, page);
        // The first page decoded is taken whatever its score, since the start value has no score;
        // a later page replaces it only with a strictly higher score.
        if (!found || score > bestScore) {
            best = {MemoLines(text), page};
            bestScore = score;
            found = true;
        }
    }
    return best;
}

EncodedCommentary EncodeCommentary(const QString& text, TextEncoding encoding) {
    QString lines = text;
    // Every "\n" becomes CRLF, reversing MemoLines.
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (encoding == TextEncoding::Windows1251 || encoding == TextEncoding::Windows1250) {
        QStringEncoder encoder(CodePageName(encoding));
        if (encoder.isValid()) {
            const QByteArray bytes = encoder.encode(lines);
            // A character the page cannot hold sets the error, and the text goes out as UTF-8
            // instead, which the returned encoding reports.
            if (!encoder.hasError()) return {bytes, encoding};
        }
    }
    // A code page that fell through here is written without a BOM.
    const bool bom = encoding == TextEncoding::Utf8WithBom;
    QStringEncoder utf8(QStringConverter::Utf8,
                        bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return {utf8.encode(lines), bom ? TextEncoding::Utf8WithBom : TextEncoding::Utf8};
}

bool CodePageAvailable(TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8WithBom) return true;
    // Both converters are checked because a file is decoded on reading and encoded on saving.
    return QStringDecoder(CodePageName(encoding)).isValid() && QStringEncoder(CodePageName(encoding)).isValid();
}
