#include <QStringList>

#include "AppTestMain.h"
#include "platform/DateFormatPieces.h"

// A Qt date format cut into the pieces the regional settings and the date fields rewrite.
class DateFormatPiecesTest : public QObject {
    Q_OBJECT

private slots:
    void formatsCutIntoPieces_data() {
        QTest::addColumn<QString>("format");
        // A run as its characters, quoted text in brackets.
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("fields and separators") << "dd.MM.yyyy" << QStringList{"dd", ".", "MM", ".", "yyyy"};
        QTest::newRow("a run kept whole") << "dddddd  y" << QStringList{"dddddd", "  ", "y"};
        QTest::newRow("quoted letters are no field") << "d 'day' yy" << QStringList{"d", " ", "[day]", " ", "yy"};
        QTest::newRow("a quoted separator") << "M'/'d" << QStringList{"M", "[/]", "d"};
        QTest::newRow("two quotes are one") << "yy''" << QStringList{"yy", "[']"};
        QTest::newRow("four quotes are two") << "''''" << QStringList{"[']", "[']"};
        QTest::newRow("a quote never closed") << "d 'yy" << QStringList{"d", " ", "[yy]"};
        QTest::newRow("a last lone quote") << "d'" << QStringList{"d", "[]"};
        QTest::newRow("nothing") << "" << QStringList{};
    }

    void formatsCutIntoPieces() {
        QFETCH(QString, format);
        QFETCH(QStringList, pieces);
        QStringList got;
        QString written;
        for (const DateFormatPiece& piece : dateFormatPieces(format)) {
            got << (piece.quoted ? u'[' + piece.text.toString() + u']' : piece.text.toString());
            written += piece.written;
        }
        QCOMPARE(got, pieces);
        // The callers that keep the format as it is put it together from the pieces.
        QCOMPARE(written, format);
    }
};

TIMEJOURNAL_TEST_MAIN(DateFormatPiecesTest)
#include "date_format_pieces_tests.moc"
