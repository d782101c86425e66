// Commentary files: reading UTF-8 and the Windows code pages of older files, writing them back.

#include <QtTest>

#include "ui/CommentaryText.h"

// Declared so TextEncoding can be a column type of the data tables and be fetched with QFETCH.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// Fixtures as the older program wrote them: single-byte text, CR LF between lines.
const QByteArray RussianLines = QByteArray::fromHex(
    "cff0e8e2e5f22c20ece8f0210d0ac2f2eef0e0ff20f1f2f0eeeae0209720f2e5f1f22e0d0a");  // Windows-1251
const QByteArray PolishLines = QByteArray::fromHex(
    "5a61bff3b3e62067ea9c6cb9206a619ff12e0d0aa3f3649f2c208c7769ea746f6b727a79736b6965");  // Windows-1250

}  // namespace

class TestCommentaryText : public QObject {
    Q_OBJECT

private slots:
    // The code pages come from the ICU converters of Debian's Qt.
    void codePagesAreAvailable() {
        // Both code pages must be available, because every decode and encode row for them relies
        // on it.
        QVERIFY(CodePageAvailable(TextEncoding::Windows1251));
        QVERIFY(CodePageAvailable(TextEncoding::Windows1250));
    }

    void decodes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        // Line ends become plain \n in the decoded text, as the expected strings show.
        QTest::newRow("Russian, Windows-1251")
            << RussianLines << QString::fromUtf8("Привет, мир!\nВторая строка — тест.\n") << TextEncoding::Windows1251;
        QTest::newRow("Polish, Windows-1250") << PolishLines
                                              << QString::fromUtf8("Zażółć gęślą jaźń.\nŁódź, Świętokrzyskie")
                                              << TextEncoding::Windows1250;
        // ó and ę are Cyrillic letters in Windows-1251; inside Latin words they are not Russian.
        QTest::newRow("Polish letters that are Cyrillic in the other page")
            << QByteArray::fromHex("4f6e61206d61206e6f77652067f3727920692072ea6365")
            << QString::fromUtf8("Ona ma nowe góry i ręce") << TextEncoding::Windows1250;
        // Two bytes are enough to settle on Windows-1251.
        QTest::newRow("short Russian word") << QByteArray::fromHex("c4e0") << QString::fromUtf8("Да")
                                            << TextEncoding::Windows1251;
        QTest::newRow("Russian with Yo and the number sign")
            << QByteArray::fromHex("a8ebeae020b935") << QString::fromUtf8("Ёлка №5") << TextEncoding::Windows1251;
        QTest::newRow("UTF-8") << QString::fromUtf8("Ёлка\r\nzażółć").toUtf8() << QString::fromUtf8("Ёлка\nzażółć")
                               << TextEncoding::Utf8;
        // The byte order mark is reported as Utf8WithBom and left out of the text, and a lone CR
        // also becomes \n.
        QTest::newRow("UTF-8 with byte order mark") << QByteArray("\xEF\xBB\xBFnote\rtwo")
                                                    << QString("note\ntwo") << TextEncoding::Utf8WithBom;
        // Pure ASCII is reported as UTF-8.
        QTest::newRow("plain ASCII") << QByteArray("No Comment") << QString("No Comment") << TextEncoding::Utf8;
        // Empty input gives an empty text and Utf8.
        QTest::newRow("empty") << QByteArray() << QString() << TextEncoding::Utf8;
    }
    void decodes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        // DecodeCommentary gets no hint and chooses the encoding from the bytes alone.
        const DecodedCommentary decoded = DecodeCommentary(bytes);
        QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.encoding, encoding);
    }

    // A file read and written back unchanged keeps every byte, the code pages' unassigned bytes too.
    void roundTripKeepsEveryByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray allHighBytes;
        // Appends all 128 bytes from 0x80 to 0xFF.
        for (int b = 0x80; b <= 0xFF; ++b) allHighBytes.append(char(b));
        QTest::newRow("Windows-1251") << RussianLines;
        QTest::newRow("Windows-1250") << PolishLines;
        QTest::newRow("Windows-1251, every byte above 127") << RussianLines + allHighBytes;
        QTest::newRow("Windows-1250, every byte above 127") << PolishLines + allHighBytes;
        // CR LF in UTF-8 must come back as CR LF.
        QTest::newRow("UTF-8") << QString::fromUtf8("Ёлка\r\nzażółć\r\n").toUtf8();
        QTest::newRow("UTF-8 with byte order mark") << QByteArray("\xEF\xBB\xBFnote\r\ntwo");
    }
    void roundTripKeepsEveryByte() {
        QFETCH(QByteArray, bytes);
        const DecodedCommentary decoded = DecodeCommentary(bytes);
        // Writes with the encoding the read reported, so the round trip is byte-exact only if
        // decoding lost nothing.
        const EncodedCommentary encoded = EncodeCommentary(decoded.text, decoded.encoding);
        QCOMPARE(encoded.bytes, bytes);
        // The encoding reported on writing must equal the one read, so no fallback to UTF-8
        // happens for these bytes.
        QCOMPARE(encoded.encoding, decoded.encoding);
    }

    void encodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("written");
        // The two lines are written with CR LF between them.
        QTest::newRow("Russian into Windows-1251") << QString::fromUtf8("Да\nДа") << TextEncoding::Windows1251
                                                   << QByteArray::fromHex("c4e00d0ac4e0") << TextEncoding::Windows1251;
        // A Polish letter does not fit Windows-1251: the whole text goes out as UTF-8.
        QTest::newRow("what the code page cannot hold") << QString::fromUtf8("Да ż") << TextEncoding::Windows1251
                                                        << QString::fromUtf8("Да ż").toUtf8() << TextEncoding::Utf8;
        // Windows-1250 holds no Cyrillic, so the text falls back to UTF-8 the same way, and the
        // returned encoding says so.
        QTest::newRow("Russian does not fit Windows-1250") << QString::fromUtf8("Да") << TextEncoding::Windows1250
                                                           << QString::fromUtf8("Да").toUtf8() << TextEncoding::Utf8;
        // UTF-8 output carries no byte order mark and ends lines with CR LF.
        QTest::newRow("UTF-8") << QString::fromUtf8("a\nб") << TextEncoding::Utf8
                               << QString::fromUtf8("a\r\nб").toUtf8() << TextEncoding::Utf8;
    }
    void encodes() {
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, written);
        // The returned encoding is the one actually written, which may differ from the one asked
        // for.
        const EncodedCommentary encoded = EncodeCommentary(text, encoding);
        QCOMPARE(encoded.bytes, bytes);
        QCOMPARE(encoded.encoding, written);
    }
};

// Registers these tests under test_commentarytext.
QTEST_MAIN(TestCommentaryText)
#include "test_commentarytext.moc"
