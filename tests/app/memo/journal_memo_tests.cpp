#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <functional>
#include <random>

#include "AppTestMain.h"
#include "MemoBytes.h"
#include "memo/JournalMemo.h"
#include "memo/SelectionMimeData.h"
#include "controls/Contrast.h"

namespace {

std::string bytes(const char* text, std::size_t size) { return {text, size}; }

// Inputs the document on its own would not give back.
const std::vector<std::pair<const char*, std::string>> kHardInputs{
    {"empty", ""},
    {"only CR LF", "\r\n"},
    {"bare LF", "one\ntwo\n"},
    {"bare CR", "one\rtwo\r"},
    {"mixed breaks", "a\r\nb\nc\rd\n\re\r\r\n"},
    {"no final break", "Опыт\r\nlast"},
    {"byte-order mark", "\xef\xbb\xbf" "start\r\n\xef\xbb\xbf" "again"},
    {"NUL", bytes("a\0b\r\n\0", 6)},
    {"no-break space", "a\xc2\xa0" "b"},
    {"line separator", "a\xe2\x80\xa8" "b"},
    {"paragraph separator", "a\xe2\x80\xa9" "b\r\nc"},
    {"frame markers", "a\xef\xb7\x90" "b\xef\xb7\x91"},
    {"invalid UTF-8", "bad \xff\xfe tail\r\n\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82"},
    {"cut sequence at the end", "\xd0"},
    {"tab and controls", "\t\x01\x1b[0m\x7f\r\n"},
};

std::string randomBytes(std::mt19937& random) {
    static const std::vector<std::string> pieces{
        "a", "Z", " ", "\r", "\n", "\r\n", "\xd0\x9e", "\xe2\x80\xa9", "\xe2\x80\xa8", "\xef\xbb\xbf",
        "\xc2\xa0", std::string(1, '\0'), "\xff", "\x80", "\xc3", "\xed\xa0\x80", "\xef\xb7\x90",
        "\xf0\x9f\x98\x80", "\t", "\xef\xbf\xbe", "\xf8\x88\x80\x80\x80"};
    std::uniform_int_distribution<std::size_t> count(0, 24);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::string out;
    for (std::size_t n = count(random); n > 0; --n) {
        // Mostly chosen pieces, now and then any byte at all.
        out += random() % 8 == 0 ? std::string(1, static_cast<char>(anyByte(random))) : pieces[pick(random)];
    }
    return out;
}

void typeAt(TMemo& memo, int block, int column, const QString& text) {
    QTextCursor cursor(memo.document()->findBlockByNumber(block));
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, column);
    memo.setTextCursor(cursor);
    for (QChar c : text) {
        if (c == u'\n') {
            QTest::keyClick(&memo, Qt::Key_Return);
        } else if (c == u'\b') {
            QTest::keyClick(&memo, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(&memo, QString(c));
        }
    }
}

// A memo whose selection can be asked for as other programs ask for it.
class SelectingMemo : public TMemo {
public:
    using TMemo::TMemo;
    std::unique_ptr<QMimeData> selectionData() const { return std::unique_ptr<QMimeData>(createMimeDataFromSelection()); }
};

// What a copy of the selection gave while the toolkit made it: its own copy of the selected
// fragment, as plain text.
QString toolkitCopy(const QTextCursor& selection) { return withoutLoneSurrogates(selection.selection().toPlainText()); }

} // namespace

class MemoTest : public QObject {
    Q_OBJECT

private slots:
    // The grey of the empty window's note and of a running measurement's time reads at 4.5:1 on
    // the memo's background, in a light theme and a dark one, whatever the style faded it to,
    // and again when the theme changes under it.
    void theGreyTextReads() {
        const QPalette before = QApplication::palette();
        const auto reads = [](const TMemo& memo) {
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                const QPalette& p = memo.palette();
                const double ratio = contrastRatio(p.color(group, QPalette::PlaceholderText), p.color(group, QPalette::Base));
                if (ratio < kTextContrast || p.color(group, QPalette::PlaceholderText).alpha() != 255) {
                    qWarning("contrast %.2f in group %d", ratio, static_cast<int>(group));
                    return false;
                }
            }
            return true;
        };
        QPalette light = before;
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::Text, Qt::black);
        light.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128)); // #7f7f7f on white, 4.0:1
        QApplication::setPalette(light);
        TMemo memo;
        QVERIFY(reads(memo));
        QPalette dark = light;
        dark.setColor(QPalette::Base, QColor(36, 36, 36));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::PlaceholderText, QColor(100, 100, 100));
        QApplication::setPalette(dark);
        QVERIFY(reads(memo));
        QVERIFY(memo.palette().color(QPalette::PlaceholderText).lightness() > 100); // lightened, not darkened
        QApplication::setPalette(before);
    }

    void hardInputsComeBackByteForByte() {
        for (const auto& [name, input] : kHardInputs) {
            memotest::ShownJournal<> shown;
            JournalSession& session = shown.session;
            memotest::show(session, input);
            QVERIFY2(session.text() == input && memotest::serialize(session) == input, name);
            // And the journal's append rule on top of them works as on plain bytes.
            journal::InMemoryJournal plain{input};
            journal::appendLine(session, "Опыт");
            journal::appendLine(plain, "Опыт");
            QVERIFY2(session.text() == plain.text() && memotest::serialize(session) == plain.text(), name);
        }
    }

    // A byte that is no UTF-8 is a character of its own, which the document draws as a
    // replacement character; copied, it is one, and typed or pasted, a lone surrogate is one
    // too: only a file's bytes are escapes.
    void invalidBytesAreShownVisiblyAndNeverTyped() {
        memotest::ShownJournal<> shown;
        TMemo& memo = shown.memo;
        JournalSession& session = shown.session;
        memotest::show(session, "ok\r\nbad \xff here");
        QCOMPARE(memo.document()->findBlockByNumber(1).text(), QStringLiteral("bad ") + QChar(0xDCFF) + QStringLiteral(" here"));
        QCOMPARE(memo.document()->blockCount(), 2);
        QTextCursor bad(memo.document()->findBlockByNumber(1));
        bad.setPosition(bad.position() + 4);
        bad.setPosition(bad.position() + 1, QTextCursor::KeepAnchor);
        memo.setTextCursor(bad);
        memo.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\uFFFD"));
        memo.moveCursor(QTextCursor::End);
        memo.typeText(QString(QChar(0xDCFF)) + QChar(0xD800) + QStringLiteral("\U0001F600"));
        QCOMPARE(session.text(), std::string("ok\r\nbad \xff here\xef\xbf\xbd\xef\xbf\xbd\xf0\x9f\x98\x80"));
        session.markSaved();
    }

    // Other programs get the selection as a copy gives it, from what was selected then: the
    // text is made only when they ask, so that selecting costs nothing, and neither an edit,
    // a load nor the memo's end changes what they get. Every range of a journal of hard
    // bytes, with runs of lines short enough that a range meets their edges.
    void theSelectionIsMadeWhenAskedAsACopyGivesIt_data() {
        QTest::addColumn<int>("runPositions");
        QTest::newRow("runs of one character") << 1;
        QTest::newRow("runs of three") << 3;
        QTest::newRow("runs of eleven") << 11;
        QTest::newRow("runs as the program has them") << JournalRuns::kPositions;
    }
    void theSelectionIsMadeWhenAskedAsACopyGivesIt() {
        QFETCH(int, runPositions);
        std::string journal;
        for (const auto& [name, input] : kHardInputs) {
            journal += input + "\r\n";
        }
        auto shown = std::make_unique<memotest::ShownJournal<SelectingMemo>>(JournalScale{.runPositions = runPositions});
        SelectingMemo* memo = &shown->memo;
        JournalSession* session = &shown->session;
        memo->show();
        memotest::show(*session, journal);
        journal::appendLine(*session, "Опыт 1 начало: 23.03.2011 9:05:07"); // a run the append extended
        QTextCursor typed(memo->document()->findBlockByNumber(3)); // and one an edit made stale
        typed.movePosition(QTextCursor::NextCharacter);
        memo->setTextCursor(typed);
        memo->typeText(QStringLiteral("\u00A0\u2028x\n"));
        const int end = memo->document()->characterCount() - 1;
        for (int from = 0; from < end; ++from) {
            for (int to = from + 1; to <= end; to += 1 + (to - from) / 4) {
                QTextCursor selection(memo->document());
                selection.setPosition(from);
                selection.setPosition(to, QTextCursor::KeepAnchor);
                memo->setTextCursor(selection);
                const std::unique_ptr<QMimeData> data = memo->selectionData();
                QVERIFY(data->hasText());
                QCOMPARE(data->text(), toolkitCopy(selection));
            }
        }

        // The whole journal: what Ctrl+C gives, and nothing made before it is asked for.
        QTest::keySequence(memo, QKeySequence::SelectAll);
        const QTextCursor all = memo->textCursor();
        const std::unique_ptr<QMimeData> whole = memo->selectionData();
        QVERIFY(whole->QMimeData::formats().isEmpty());
        QTest::keySequence(memo, QKeySequence::Copy);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, toolkitCopy(all));
        QCOMPARE(whole->text(), copied);
        QVERIFY(whole->QMimeData::formats().isEmpty());
        // A copy of part of it goes the same way.
        QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keySequence(memo, QKeySequence::Copy);
        const QTextCursor firstLine = memo->textCursor();
        const auto* clipboardData = dynamic_cast<const SelectionMimeData*>(QGuiApplication::clipboard()->mimeData());
        QVERIFY(clipboardData && clipboardData->QMimeData::formats().isEmpty());
        QCOMPARE(clipboardData->text(), toolkitCopy(firstLine));

        // Typed over, undone, loaded over, and gone: what was selected stays what they get.
        memo->selectAll();
        memo->typeText(QStringLiteral("new"));
        QCOMPARE(whole->text(), copied);
        memo->undoEdit();
        typeAt(*memo, 0, 0, QStringLiteral("\b\b\bz"));
        memotest::show(*session, "another journal\r\n");
        session->markSaved();
        shown.reset();
        QCOMPARE(whole->text(), copied);
        QCOMPARE(QString::fromUtf8(whole->data(QStringLiteral("text/plain"))), copied);
    }

    void randomBytesRoundTripAndAppend() {
        std::mt19937 random(20261214);
        memotest::ShownJournal<> shown;
        JournalSession& session = shown.session;
        for (int i = 0; i < 3000; ++i) {
            const std::string input = randomBytes(random);
            memotest::show(session, input);
            QVERIFY2(memotest::serialize(session) == input, QByteArray::fromStdString(input).toHex().constData());
            const std::string line = randomBytes(random);
            journal::InMemoryJournal plain{input};
            journal::appendLine(session, line);
            journal::appendLine(plain, line);
            QVERIFY2(memotest::serialize(session) == plain.text() && session.text() == plain.text(),
                     QByteArray::fromStdString(input + "|" + line).toHex().constData());
        }
    }

    void editsChangeOnlyTheLinesTheyTouch_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("after");
        const QByteArray mixed("one\ntwo\rthree\r\nbad\xff\nlast");
        QTest::newRow("type in a LF line") << mixed << 0 << 3 << "!" << QByteArray("one!\ntwo\rthree\r\nbad\xff\nlast");
        QTest::newRow("type in a CR line") << mixed << 1 << 0 << "2" << QByteArray("one\n2two\rthree\r\nbad\xff\nlast");
        QTest::newRow("edit the invalid line") << mixed << 3 << 3 << "?"
                                               << QByteArray("one\ntwo\rthree\r\nbad?\xff\nlast");
        QTest::newRow("Enter at the end") << mixed << 4 << 4 << "\nnew"
                                          << QByteArray("one\ntwo\rthree\r\nbad\xff\nlast\r\nnew");
        QTest::newRow("Enter inside a line") << QByteArray("ab\ncd") << 1 << 1 << "\n"
                                             << QByteArray("ab\nc\r\nd");
        QTest::newRow("join two lines") << QByteArray("ab\ncd\r\nef") << 1 << 0 << "\b"
                                        << QByteArray("abcd\r\nef");
        QTest::newRow("type after a byte-order mark") << QByteArray("\xef\xbb\xbf" "a\r\nb") << 0 << 1 << "c"
                                                      << QByteArray("\xef\xbb\xbf" "ac\r\nb");
        QTest::newRow("empty the line between a bare CR and a bare LF")
            << QByteArray("a\ry\nb") << 1 << 1 << "\b" << QByteArray("a\r\r\nb");
        QTest::newRow("undo brings the bytes back") << QByteArray("x\ny\xff") << 1 << 1 << "z\x1a"
                                                    << QByteArray("x\ny\xff");
    }

    void editsChangeOnlyTheLinesTheyTouch() {
        QFETCH(QByteArray, before);
        QFETCH(int, block);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QByteArray, after);
        memotest::ShownJournal<> shown;
        TMemo& memo = shown.memo;
        JournalSession& session = shown.session;
        memo.show();
        memotest::show(session, before.toStdString());
        if (typed.endsWith(u'\x1a')) {
            typeAt(memo, block, column, typed.chopped(1));
            memo.undo();
        } else {
            typeAt(memo, block, column, typed);
        }
        QCOMPARE(QByteArray::fromStdString(session.text()), after);
        QCOMPARE(QByteArray::fromStdString(memotest::serialize(session)), after);
        // Every line the user sees is a line in the file.
        QCOMPARE(static_cast<int>(journal::splitLines(session.text()).size()), memo.document()->blockCount());
    }

    // Real keys on a loaded journal: every byte the keys did not touch stays, and undo gives
    // back exactly what was there.
    void keysChangeOnlyWhatTheyTouch_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("keys"); // key sequences; ":text" types the text
        QTest::addColumn<QByteArray>("after");
        const QByteArray mixed("\xef\xbb\xbfone\rtwo\nbad \xff\xfe\r\nlast");
        QTest::newRow("join two LF lines, undo") << QByteArray("line one\nline two\nline three\n")
                                                 << "Ctrl+Home End Del Ctrl+Z" << QByteArray("line one\nline two\nline three\n");
        QTest::newRow("delete an invalid line's text, undo")
            << QByteArray("ok\r\nbad\xff\r\nok2\r\n") << "Ctrl+Home Down Shift+End Del Ctrl+Z"
            << QByteArray("ok\r\nbad\xff\r\nok2\r\n");
        QTest::newRow("select all, type, undo") << mixed << "Ctrl+A :x Ctrl+Z" << mixed;
        QTest::newRow("select all, type, undo, redo") << mixed << "Ctrl+A :x Ctrl+Z Ctrl+Y"
                                                      << QByteArray("\xef\xbb\xbfx");
        QTest::newRow("remove a LF line whole") << QByteArray("keep1\r\nunix line\nkeep2\r\n")
                                                << "Ctrl+Home Down Shift+Down Del" << QByteArray("keep1\r\nkeep2\r\n");
        const QByteArray lines("alpha\r\nbeta\nga\xffmma\rdelta\nrest\r\n");
        QTest::newRow("cut three lines") << lines << "Ctrl+Home Down Shift+Down Shift+Down Shift+Down Ctrl+X"
                                         << QByteArray("alpha\r\nrest\r\n");
        QTest::newRow("pasted lines end in CR LF")
            << lines << "Ctrl+Home Down Shift+Down Shift+Down Shift+Down Ctrl+X Ctrl+End Ctrl+V"
            << QByteArray("alpha\r\nrest\r\nbeta\r\nga\xef\xbf\xbdmma\r\ndelta\r\n");
        QTest::newRow("cut, paste, undo both") << lines
                                               << "Ctrl+Home Down Shift+Down Shift+Down Ctrl+X Ctrl+End Ctrl+V Ctrl+Z Ctrl+Z"
                                               << lines;
        QTest::newRow("Enter types CR LF, Shift+Enter too") << QByteArray("a\nb") << "End Return Shift+Return :c"
                                                           << QByteArray("a\r\n\r\nc\nb");
        QTest::newRow("Backspace on an empty line takes the break before it")
            << QByteArray("a\r\n\nb") << "Ctrl+Home Down Backspace" << QByteArray("a\nb");
        QTest::newRow("Delete on an empty line takes the break after it")
            << QByteArray("a\r\n\nb") << "Ctrl+Home Down Del" << QByteArray("a\r\nb");
        const QByteArray marked("\xef\xbb\xbftext\r\n");
        QTest::newRow("Delete at the start keeps the mark") << marked << "Ctrl+Home Del" << QByteArray("\xef\xbb\xbf" "ext\r\n");
        QTest::newRow("typing over everything keeps the mark") << marked << "Ctrl+A :n" << QByteArray("\xef\xbb\xbfn");
        QTest::newRow("an emptied journal is empty") << marked << "Ctrl+A Del" << QByteArray();
    }

    void keysChangeOnlyWhatTheyTouch() {
        QFETCH(QByteArray, before);
        QFETCH(QString, keys);
        QFETCH(QByteArray, after);
        memotest::ShownJournal<> shown;
        TMemo& memo = shown.memo;
        JournalSession& session = shown.session;
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        memotest::show(session, before.toStdString());
        session.markSaved();
        for (const QString& key : keys.split(u' ')) {
            if (key.startsWith(u':')) {
                QTest::keyClicks(&memo, key.mid(1));
            } else {
                QTest::keySequence(&memo, QKeySequence(key));
            }
        }
        QCOMPARE(QByteArray::fromStdString(session.text()), after);
        QCOMPARE(QByteArray::fromStdString(memotest::serialize(session)), after);
        // Unchanged is what equals the journal as loaded: undo back there counts as unchanged.
        QCOMPARE(memo.document()->isModified(), after != before);
    }

    // Saved empty, the journal has no mark for what is typed into it; an undo back to a state
    // that had one brings it back with it, and a redo takes it away again.
    void theMarkBelongsToTheStatesThatHadIt() {
        memotest::ShownJournal<> shown;
        TMemo& memo = shown.memo;
        JournalSession& session = shown.session;
        memo.show();
        const std::string marked("\xef\xbb\xbf" "A\0B\r\n", 8);
        const auto save = [&session] {
            session.markSaved();
        };
        memotest::show(session, marked);
        save();
        QTest::keySequence(&memo, QKeySequence::SelectAll);
        QTest::keySequence(&memo, QKeySequence("Del"));
        save();
        QCOMPARE(session.text(), std::string());
        const std::vector<std::pair<QString, std::string>> steps{
            {"Ctrl+Z", marked}, {"Ctrl+Y", ""}, {":n", "n"}, {"Ctrl+Z", ""}, {"Ctrl+Z", marked}};
        for (const auto& [key, bytes] : steps) {
            if (key.startsWith(u':')) {
                QTest::keyClicks(&memo, key.mid(1));
            } else {
                QTest::keySequence(&memo, QKeySequence(key));
            }
            QCOMPARE(session.text(), bytes);
        }
        QVERIFY(memo.document()->isModified());
        session.markSaved();
    }

    // The memo lays out only the lines it needs, never the whole journal; what the user
    // sees, and where the view can scroll to, stays exactly what the stock text edit shows
    // for the same keys, lines that wrap included.
    void linesLieWhereAPlainTextEditPutsThem_data() {
        QTest::addColumn<QString>("keys"); // as in keysChangeOnlyWhatTheyTouch
        const QString typed = ":" + QString(70, u'w');
        QTest::newRow("type a short line until it wraps") << "Ctrl+Home Down Down End " + typed;
        QTest::newRow("split the longest line") << "Ctrl+Home Down Down Down Home Right Right Right Return";
        QTest::newRow("wrap a line, then split it") << "Ctrl+Home Down End " + typed + " Left Left Left Return";
        QTest::newRow("join lines") << "Ctrl+Home Down Down Down Home Backspace Backspace";
        QTest::newRow("type at the end, new lines") << "Ctrl+End " + typed + " Return :end Return";
        QTest::newRow("page down and type") << "PgDown PgDown :x Return " + typed;
        QTest::newRow("wrap, then take it back") << "Ctrl+Home Down End " + typed + QString(" Backspace").repeated(40);
        QTest::newRow("cut lines, paste them elsewhere")
            << "Ctrl+Home Shift+Down Shift+Down Shift+Down Ctrl+X Ctrl+End Ctrl+V";
    }

    void linesLieWhereAPlainTextEditPutsThem() {
        QFETCH(QString, keys);
        QString text;
        for (int line = 0; line < 400; ++line) {
            text += QString("%1 ").arg(line) + QString(line * 37 % 140, line % 3 ? u'a' : u'ж') +
                    (line % 5 ? QString(" end") : QString()) + "\r\n";
        }
        memotest::ShownJournal<> shown;
        TMemo& memo = shown.memo;
        JournalSession& session = shown.session;
        memotest::show(session, text.toStdString());
        QPlainTextEdit plain;
        plain.setLineWrapMode(memo.lineWrapMode());
        plain.setWordWrapMode(memo.wordWrapMode());
        plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain.setPlainText(memo.toPlainText());
        QCOMPARE(plain.toPlainText(), memo.toPlainText());
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&memo), &plain}) {
            edit->setCursorWidth(0); // a blinking caret would differ in the pictures
            edit->resize(320, 240);
            edit->show();
            QVERIFY(QTest::qWaitForWindowExposed(edit));
            for (const QString& key : keys.split(u' ')) {
                if (key.startsWith(u':')) {
                    QTest::keyClicks(edit, key.mid(1));
                } else {
                    QTest::keySequence(edit, QKeySequence(key));
                }
            }
        }
        const auto sameView = [&](const char* when) {
            QCoreApplication::processEvents();
            QVERIFY2(memo.toPlainText() == plain.toPlainText(), when);
            QVERIFY2(memo.cursorRect() == plain.cursorRect(), when);
            QVERIFY2(memo.verticalScrollBar()->maximum() == plain.verticalScrollBar()->maximum(), when);
            QVERIFY2(memo.verticalScrollBar()->value() == plain.verticalScrollBar()->value(), when);
            QVERIFY2(memo.viewport()->grab().toImage() == plain.viewport()->grab().toImage(), when);
        };
        sameView("after the keys");
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&memo), &plain}) {
            edit->resize(250, 300);
            QTest::keySequence(edit, QKeySequence("Ctrl+End"));
        }
        sameView("narrower, at the end");
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&memo), &plain}) {
            QTest::keySequence(edit, QKeySequence("Ctrl+Home"));
        }
        sameView("back at the start");
        session.markSaved();
    }

    // Replacements, as loads make them, are steps of one history with the edits around them:
    // undo walks back through every state to where the history began, redo forward again,
    // each state byte for byte with its mark; a new edit ends what could be redone.
    void oneHistoryThroughReplacements() {
        memotest::ShownJournal<> shown;
        TMemo& memo = shown.memo;
        JournalSession& session = shown.session;
        memo.show();
        const auto load = [&session](const std::string& bytes) {
            memotest::show(session, bytes);
            session.markSaved();
        };
        struct State {
            std::string bytes;
            bool modified;
        };
        std::vector<State> states;
        const auto record = [&] { states.push_back({session.text(), memo.document()->isModified()}); };

        load("\xef\xbb\xbfloaded one\r\n"); // into the untouched memo: where the history begins
        record();
        QVERIFY(!memo.canUndo());
        QTest::keySequence(&memo, QKeySequence("Ctrl+End"));
        QTest::keyClicks(&memo, "x");
        record();
        load("loaded two\n\xff");
        record();
        QTest::keySequence(&memo, QKeySequence("Ctrl+Home"));
        QTest::keySequence(&memo, QKeySequence("Shift+Down"));
        QTest::keySequence(&memo, QKeySequence("Del"));
        record();
        memotest::show(session, "restored\r\n"); // a restore: unsaved
        record();
        QCOMPARE(session.journalCount(), std::size_t{3});

        for (std::size_t i = states.size() - 1; i-- > 0;) {
            QVERIFY(memo.canUndo());
            QTest::keySequence(&memo, QKeySequence::Undo);
            QCOMPARE(session.text(), states[i].bytes);
            // Unsaved is what differs from what was last loaded: "loaded two".
            QCOMPARE(memo.document()->isModified(), states[i].bytes != "loaded two\n\xff");
        }
        QVERIFY(!memo.canUndo());
        for (std::size_t i = 1; i < states.size(); ++i) {
            QVERIFY(memo.canRedo());
            QTest::keySequence(&memo, QKeySequence(QStringLiteral("Ctrl+Y")));
            QCOMPARE(session.text(), states[i].bytes);
        }
        QVERIFY(!memo.canRedo());

        // Back in the first journal, a new edit ends the chance to redo the later ones.
        for (int n = 0; n < 3; ++n) {
            QTest::keySequence(&memo, QKeySequence::Undo);
        }
        QCOMPARE(session.text(), states[1].bytes);
        QTest::keyClicks(&memo, "y");
        QVERIFY(!memo.canRedo());
        QCOMPARE(session.journalCount(), std::size_t{1});
        QCOMPARE(session.text(), std::string("\xef\xbb\xbfloaded one\r\nxy"));
        session.markSaved();
    }

    // An edit of the whole selected journal is one step: the journal becomes what it typed,
    // deleted or pasted, and an undo brings back the journal before it whole, with its own
    // undo steps, and its byte-order mark stays the file's.
    void wholeJournalEditsAreOneStep_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("letter") << "letter" << QByteArray("\xef\xbb\xbfx");
        QTest::newRow("Enter") << "Enter" << QByteArray("\xef\xbb\xbf\r\n");
        QTest::newRow("paste") << "paste" << QByteArray("\xef\xbb\xbfpasted\r\nline");
        QTest::newRow("Delete") << "Delete" << QByteArray();
        QTest::newRow("Backspace") << "Backspace" << QByteArray();
        QTest::newRow("cut") << "cut" << QByteArray();
    }
    void wholeJournalEditsAreOneStep() {
        QFETCH(QString, how);
        QFETCH(QByteArray, after);
        memotest::ShownJournal<> shown;
        TMemo& memo = shown.memo;
        JournalSession& session = shown.session;
        memo.show();
        const std::string loaded = "\xef\xbb\xbfline one\r\nline two\n\xff\r\n";
        memotest::show(session, loaded);
        session.markSaved();
        QTest::keySequence(&memo, QKeySequence("Ctrl+End"));
        QTest::keyClicks(&memo, "z");
        const std::string edited = session.text();
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted\nline"));

        QTest::keySequence(&memo, QKeySequence::SelectAll);
        if (how == "letter") {
            QTest::keyClicks(&memo, "x");
        } else if (how == "Enter") {
            QTest::keyClick(&memo, Qt::Key_Return);
        } else if (how == "paste") {
            QTest::keySequence(&memo, QKeySequence::Paste);
        } else if (how == "Delete") {
            QTest::keyClick(&memo, Qt::Key_Delete);
        } else if (how == "Backspace") {
            QTest::keyClick(&memo, Qt::Key_Backspace);
        } else {
            QTest::keySequence(&memo, QKeySequence::Cut);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line one\nline two\n\uFFFD\nz"));
        }
        QCOMPARE(QByteArray::fromStdString(session.text()), after);
        QVERIFY(session.hasUnsavedChanges());
        QCOMPARE(session.journalCount(), std::size_t{2});
        QCOMPARE(session.liveJournalCount(), std::size_t{2});

        memo.undoEdit();
        QCOMPARE(session.text(), edited);
        memo.undoEdit(); // the journal's own steps are still there
        QCOMPARE(session.text(), loaded);
        QVERIFY(!session.hasUnsavedChanges());
        memo.redoEdit();
        memo.redoEdit();
        QCOMPARE(QByteArray::fromStdString(session.text()), after);
        // Typing goes on in the new journal as anywhere; an emptied journal keeps the file's
        // mark until it is saved empty.
        QTest::keyClicks(&memo, "ab");
        QCOMPARE(QByteArray::fromStdString(session.text()), (after.isEmpty() ? QByteArray("\xef\xbb\xbf") : after) + "ab");
        memo.undoEdit();
        QCOMPARE(QByteArray::fromStdString(session.text()), after);
        session.markSaved();
    }

    // An edit of the whole journal ends the chance to redo what was undone before it, as any
    // edit does: undo and redo then walk the journal before it as it was left, never through
    // the step undone.
    void aWholeJournalEditAfterAnUndoLeavesNothingToRedo() {
        memotest::ShownJournal<> shown;
        TMemo& memo = shown.memo;
        JournalSession& session = shown.session;
        memo.show();
        memotest::show(session, "loaded");
        session.markSaved();
        QTest::keySequence(&memo, QKeySequence("Ctrl+End"));
        QTest::keyClicks(&memo, "z");
        memo.undoEdit();
        QCOMPARE(session.text(), std::string("loaded"));

        QTest::keySequence(&memo, QKeySequence::SelectAll);
        QTest::keyClicks(&memo, "x");
        QCOMPARE(session.text(), std::string("x"));
        QVERIFY(!memo.canRedo());
        memo.undoEdit();
        QCOMPARE(session.text(), std::string("loaded"));
        QVERIFY(!memo.canUndo());
        memo.redoEdit();
        QCOMPARE(session.text(), std::string("x"));
        QTest::keyClicks(&memo, "y");
        memo.undoEdit();
        memo.undoEdit();
        QCOMPARE(session.text(), std::string("loaded"));
        session.markSaved();
    }

    // Journals far from the one shown keep only their bytes, so that loads of long journals do
    // not pile up documents; walked back to, they come back byte for byte.
    void farJournalsKeepOnlyTheirBytes() {
        memotest::ShownJournal<> shown;
        TMemo& memo = shown.memo;
        JournalSession& session = shown.session;
        const std::string line = "Опыт 1 начало: 23.03.2011 09:05:07\r\n";
        std::vector<std::string> loaded;
        for (int n = 0; n < 4; ++n) {
            std::string bytes = std::to_string(n) + "\r\n";
            while (bytes.size() < 3 * 1024 * 1024) {
                bytes += line;
            }
            memotest::show(session, bytes);
            loaded.push_back(bytes);
        }
        QCOMPARE(session.journalCount(), std::size_t{4});
        QVERIFY(session.liveJournalCount() < 4);
        for (int n = 2; n >= 0; --n) {
            memo.undoEdit();
            QCOMPARE(session.text(), loaded[static_cast<std::size_t>(n)]);
        }
        for (int n = 1; n < 4; ++n) {
            memo.redoEdit();
            QCOMPARE(session.text(), loaded[static_cast<std::size_t>(n)]);
        }
        session.markSaved();
    }

    void knownBytesFollowEveryKindOfChange() {
        memotest::ShownJournal<> shown;
        TMemo& memo = shown.memo;
        JournalSession& session = shown.session;
        memo.show();
        memotest::show(session, "a\nb\xff");
        journal::appendLine(session, "c");
        QCOMPARE(session.text(), std::string("a\nb\xff\r\nc\r\n"));
        memo.undo(); // takes the append back
        QCOMPARE(session.text(), memotest::serialize(session));
        QCOMPARE(session.text(), std::string("a\nb\xff"));
        memo.redo();
        QCOMPARE(session.text(), std::string("a\nb\xff\r\nc\r\n"));
        typeAt(memo, 0, 1, "x");
        QCOMPARE(session.text(), std::string("ax\nb\xff\r\nc\r\n"));
        memo.selectAll();
        memo.cut();
        QCOMPARE(session.text(), std::string());
    }

    // The memo keeps its bytes in runs of lines and gathers anew only the runs an edit
    // touched. With runs of a few characters every edit meets their edges; after each one
    // the kept bytes must be exactly those gathered from the whole document.
    // Every small edit at every position of a journal whose breaks depend on their
    // neighbours, with runs as short as they go, then undone and redone.
    void keptBytesFollowEditsAtEveryPosition() {
        const std::string journal = "a\ry\nb\r\n\r\nc\xff\r";
        const std::vector<std::pair<const char*, std::function<void(QTextCursor&)>>> edits{
            {"delete one", [](QTextCursor& c) { c.deleteChar(); }},
            {"delete two", [](QTextCursor& c) {
                 c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 2);
                 c.removeSelectedText();
             }},
            {"type a letter", [](QTextCursor& c) { c.insertText("k"); }},
            {"type a break", [](QTextCursor& c) { c.insertText("\n"); }},
        };
        for (int runPositions : {1, 2, 3}) {
            for (const auto& [name, edit] : edits) {
                for (int position = 0;; ++position) {
                    memotest::ShownJournal<> shown({.runPositions = runPositions});
                    TMemo& memo = shown.memo;
                    JournalSession& session = shown.session;
                    memotest::show(session, journal);
                    if (position >= memo.document()->characterCount() - 1) {
                        break;
                    }
                    QCOMPARE(session.text(), journal);
                    QTextCursor cursor(memo.document());
                    cursor.setPosition(position);
                    edit(cursor);
                    const QByteArray where = QByteArray(name) + " at " + QByteArray::number(position) + ", runs of " +
                                             QByteArray::number(runPositions);
                    QVERIFY2(session.text() == memotest::serialize(session), where.constData());
                    memo.undoEdit();
                    QVERIFY2(session.text() == journal, (where + ", undone").constData());
                    memo.redoEdit();
                    QVERIFY2(session.text() == memotest::serialize(session), (where + ", redone").constData());
                }
            }
        }
    }

    void keptBytesEqualTheDocumentsAfterEveryChange_data() {
        QTest::addColumn<int>("runPositions");
        QTest::addColumn<int>("seed");
        QTest::newRow("runs of one character") << 1 << 1;
        QTest::newRow("runs of three") << 3 << 2;
        QTest::newRow("runs of seven") << 7 << 3;
        QTest::newRow("runs of forty") << 40 << 4;
    }

    void keptBytesEqualTheDocumentsAfterEveryChange() {
        QFETCH(int, runPositions);
        QFETCH(int, seed);
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        // Bare CRs and LFs around short lines: emptying a line between them changes the
        // bytes of the break after it, which may stand in the next run.
        std::string journal = "\xef\xbb\xbf";
        for (int line = 0; line < 60; ++line) {
            journal += std::vector<std::string>{"a\r", "y\n", "\r", "\n", "Опыт\r\n", "b\xff\r\n", "\r\n",
                                                "x\xe2\x80\xa9z\n"}[random() % 8];
        }
        memotest::ShownJournal<> shown({.runPositions = runPositions});
        TMemo& memo = shown.memo;
        JournalSession& session = shown.session;
        memo.show();
        memotest::show(session, journal);
        QCOMPARE(session.text(), journal);
        const QString typed[] = {"k", "\n", "Ж\nq", "\uFFFD", "\r\n\r"};
        QStringList steps;
        for (int step = 0; step < 400; ++step) {
            QTextDocument& doc = *memo.document();
            const auto at = [&] { return static_cast<int>(random() % static_cast<unsigned>(doc.characterCount())); };
            QTextCursor cursor(&doc);
            cursor.setPosition(at());
            switch (random() % 10) {
            case 0:
            case 1: // type
                memo.setTextCursor(cursor);
                memo.typeText(typed[random() % std::size(typed)]);
                steps << "type";
                break;
            case 2:
            case 3: // delete a character, or a stretch across lines
                cursor.setPosition(std::min(cursor.position() + static_cast<int>(random() % 12), doc.characterCount() - 1),
                                   QTextCursor::KeepAnchor);
                cursor.deleteChar();
                steps << "delete";
                break;
            case 4: // a format change, as the widget may make without touching the text
            {
                cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 3);
                QTextCharFormat bold;
                bold.setFontWeight(QFont::Bold);
                cursor.mergeCharFormat(bold);
                steps << "format";
                break;
            }
            case 5:
                for (int n = static_cast<int>(random() % 4); n >= 0; --n) {
                    memo.undoEdit();
                }
                steps << "undo";
                break;
            case 6:
                for (int n = static_cast<int>(random() % 4); n >= 0; --n) {
                    memo.redoEdit();
                }
                steps << "redo";
                break;
            case 7:
                journal::appendLine(session, "Опыт " + std::to_string(step));
                steps << "append";
                break;
            case 8: // cut a stretch and paste it elsewhere
                cursor.setPosition(std::min(cursor.position() + static_cast<int>(random() % 30), doc.characterCount() - 1),
                                   QTextCursor::KeepAnchor);
                memo.setTextCursor(cursor);
                memo.cut();
                cursor.setPosition(at());
                memo.setTextCursor(cursor);
                memo.paste();
                steps << "cut and paste";
                break;
            default:
                if (random() % 4 == 0) { // now and then a load
                    memotest::show(session, randomBytes(random) + journal.substr(0, random() % journal.size()));
                    steps << "load";
                } else {
                    memo.selectAll();
                    memo.typeText("all\nnew");
                    steps << "select all, type";
                }
                break;
            }
            QVERIFY2(session.text() == memotest::serialize(session), qPrintable(steps.join(", ")));
        }
    }
};

TIMEJOURNAL_TEST_MAIN(MemoTest)
#include "journal_memo_tests.moc"
