/*
 * Checks how a QLocale becomes the journal's regional settings, from three sides. A table pins
 * exact texts for chosen locales, a sweep over the locales Qt knows looks only at which characters
 * come out, and the pattern translator is called directly with Qt formats. The table and the sweep
 * both go through regionalSettingsFrom and then the journal's own dateText and timeText, so they
 * judge the finished text, not the pattern in between.
 */
#include <QLocale>

#include "AppTestMain.h"
#include "journal/DateTimeText.h"
#include "platform/RegionalSettingsReader.h"

// The journal's date and time settings as the reader makes them from the user's locale.
class RegionalSettingsReaderTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first, then the test of the same name once per row. The expected texts
    // rest on the locale data built into Qt.
    void regionalSettingsFromTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("firstDayOfWeek"); // 0 is Sunday
        QTest::newRow("ru_RU") << "ru_RU" << "23.03.2011" << "09:05:07" << 1;
        QTest::newRow("en_US") << "en_US" << "3/23/11" << "9:05:07" << 0;
        QTest::newRow("de_DE") << "de_DE" << "23.03.11" << "09:05:07" << 1;
        QTest::newRow("C") << "C" << "23 Mar 2011" << "09:05:07" << 1;
        QTest::newRow("fi_FI") << "fi_FI" << "23.3.2011" << "9.05.07" << 1;
        // Right-to-left locales: the pattern's direction marks stay out, and the locale's own
        // digits (Arabic-Indic, Persian) give way to ASCII ones, so that a search finds the date.
        QTest::newRow("ar_EG") << "ar_EG" << "23/3/2011" << "9:05:07" << 6;
        // Same language as ar_EG, yet the hour is padded and the week starts on Monday: the
        // territory counts too.
        QTest::newRow("ar_MA") << "ar_MA" << "23/3/2011" << "09:05:07" << 1;
        QTest::newRow("fa_IR") << "fa_IR" << "2011/3/23" << "9:05:07" << 6;
        QTest::newRow("he_IL") << "he_IL" << "23.3.2011" << "9:05:07" << 0;
    }

    void regionalSettingsFromTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(int, firstDayOfWeek);
        const journal::RegionalSettings settings = regionalSettingsFrom(QLocale(locale));
        QCOMPARE(static_cast<int>(settings.firstDayOfWeek), firstDayOfWeek);
        QCOMPARE(QString::fromStdString(journal::dateText(journal::LocalDate{2011, 3, 23}, settings)), date);
        // Hour, minute and second are all below ten, so padding shows: 09:05:07 for de_DE, 9:05:07
        // for en_US.
        QCOMPARE(QString::fromStdString(journal::timeText(journal::clockTimeValue({9, 5, 7, 0}), settings)), time);
    }

    void everyLocaleWritesPlainDigitsAndNoInvisibleMarks() {
        const QList<QLocale> locales =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Without this an empty list would let the loop pass having checked nothing.
        QVERIFY(locales.size() > 100);
        for (const QLocale& locale : locales) {
            const journal::RegionalSettings settings = regionalSettingsFrom(locale);
            const QString texts[] = {
                QString::fromStdString(journal::dateText(journal::LocalDate{2026, 12, 14}, settings)),
                QString::fromStdString(journal::timeText(journal::clockTimeValue({9, 41, 50, 0}), settings)),
            };
            for (const QString& text : texts) {
                for (QChar c : text) {
                    QVERIFY2(c.category() != QChar::Other_Format,
                             qPrintable(locale.name() + ": invisible U+" + QString::number(c.unicode(), 16) +
                                        " in " + text));
                    // Only decimal digits are restricted; month names and separators in any script
                    // pass.
                    QVERIFY2(!c.isDigit() || (c >= u'0' && c <= u'9'),
                             qPrintable(locale.name() + ": digit " + c + " in " + text));
                }
            }
        }
    }

    void qtPatternsTranslate() {
        QCOMPARE(journalDatePattern("y-MM-dd"), std::string("yyyy-mm-dd"));
        QCOMPARE(journalDatePattern("dddd d MMMM"), std::string("dddd d mmmm"));
        // Of the quoted word only d and y stay in quotes, while a goes bare; the doubled
        // apostrophe becomes one literal apostrophe.
        QCOMPARE(journalDatePattern("d 'day' yy''"), std::string("d \"d\"a\"y\" yy\"'\""));
        QCOMPARE(journalDatePattern("M/d"), std::string("m\"/\"d"));
        // Direction marks vanish inside quotes as well, and a quoted run holding nothing else
        // leaves no empty quotes behind.
        QCOMPARE(journalDatePattern(QString::fromUtf16(u"d\u200F/M\u200E/'\u061C'yyyy\u202B")), std::string("d\"/\"m\"/\"yyyy"));
    }
};

TIMEJOURNAL_TEST_MAIN(RegionalSettingsReaderTest)
#include "regional_settings_reader_tests.moc"
