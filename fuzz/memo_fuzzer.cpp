// Any bytes loaded into the memo, then any script of edits: after every step the memo's bytes
// must equal those of a plain model of the same edits, in which every character and every line
// break owns its bytes and an edit changes only the bytes of what it typed, deleted or pasted;
// undo and redo bring back each earlier state exactly, down to the bytes that were loaded.
//
// The session works at a scale the input picks (runs of lines, slices of a load, the
// characters the history keeps live), so that journals of a few kilobytes take every road
// that a long one takes at the real sizes. Loads bring the input's bytes or journals of the
// recorder's own lines in CR LF or LF; restores bring back a measurement over journals that
// end in its own start line, in another's, in nothing open, or in its start line changed.
//
// Input layout, read by FuzzedDataProvider: the last byte is the number of steps, and before
// it four bytes per step; then a byte giving the appended line's length, and three bytes of
// scale. The line's bytes open the input and the journal is everything between the line and
// the steps.

#include "memo/JournalMemo.h"
#include "MemoBytes.h"
#include "journal/Journal.h"
#include "journal/Measurements.h"
#include "journal/Recorder.h"
#include "journal/Utf8.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using journal::kByteOrderMark;

void dump(const char* label, std::string_view bytes) {
    std::fprintf(stderr, "%s (%zu bytes):", label, bytes.size());
    const std::size_t shown = std::min<std::size_t>(bytes.size(), 512);
    for (std::size_t i = 0; i < shown; ++i) {
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(bytes[i]));
    }
    std::fprintf(stderr, "%s\n", shown < bytes.size() ? " ..." : "");
}

[[noreturn]] void fail(const std::string& what, std::string_view expected, std::string_view actual) {
    std::fprintf(stderr, "memo_fuzzer: %s\n", what.c_str());
    dump("expected", expected);
    dump("actual", actual);
    std::abort();
}

// One position of the document: a UTF-16 unit or a line break, with the bytes it stands for.
// The second half of a surrogate pair stands for no bytes; the first holds all four.
struct Unit {
    bool lineBreak;
    std::string bytes;
};

std::string utf8(QStringView text) {
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The journal as plain bytes with their places in the document.
struct Model : journal::JournalStore {
    bool byteOrderMark = false;
    std::vector<Unit> units;
    // The recorder's state this state of the journal was made in.
    journal::RecorderState recorder;

    // Loaded bytes: each well-formed character as it is (one the document would take for a
    // break, too, as one character), each other byte on its own, each break as it was.
    static Model loaded(std::string_view bytes) {
        Model model;
        model.byteOrderMark = bytes.size() > kByteOrderMark.size() && bytes.starts_with(kByteOrderMark);
        if (model.byteOrderMark) {
            bytes.remove_prefix(kByteOrderMark.size());
        }
        model.appendBytes(bytes);
        return model;
    }

    void appendBytes(std::string_view bytes) {
        journal::forEachLine(bytes, [this](const journal::Line& line) {
            std::string_view rest = line.text;
            while (!rest.empty()) {
                const std::size_t length = characterLength(rest);
                if (length == 0) {
                    units.push_back({false, std::string(rest.substr(0, 1))});
                    rest.remove_prefix(1);
                    continue;
                }
                units.push_back({false, std::string(rest.substr(0, length))});
                if (length == 4) {
                    units.push_back({false, std::string()});
                }
                rest.remove_prefix(length);
            }
            if (line.lineBreak != journal::LineBreak::None) {
                units.push_back({true, std::string(journal::lineBreakBytes(line.lineBreak))});
            }
        });
    }

    // The length of the well-formed character `bytes` starts with, or 0.
    static std::size_t characterLength(std::string_view bytes) {
        const auto lead = static_cast<unsigned char>(bytes.front());
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char16_t scratch[4];
        return length <= bytes.size() && journal::decodeUtf8(bytes.substr(0, length), scratch) ? length : 0;
    }

    // Typed or pasted text: its characters as UTF-8, every break a CR LF.
    static std::vector<Unit> typed(const QString& text) {
        std::vector<Unit> out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c == u'\r' || c == u'\n' || c == u'\u2029' || c == u'\uFDD0' || c == u'\uFDD1') {
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                    ++i;
                }
                out.push_back({true, "\r\n"});
            } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out.push_back({false, utf8(QStringView(text).mid(i, 2))});
                out.push_back({false, std::string()});
                ++i;
            } else {
                out.push_back({false, utf8(QStringView(text).mid(i, 1))});
            }
        }
        return out;
    }

    std::size_t lines() const {
        return 1 + static_cast<std::size_t>(std::count_if(units.begin(), units.end(), [](const Unit& u) { return u.lineBreak; }));
    }

    std::string bytes() const {
        std::string out;
        if (byteOrderMark && !units.empty()) {
            out += kByteOrderMark;
        }
        for (const Unit& unit : units) {
            // A bare LF straight after a bare CR is written CR LF, or the two would read back
            // as one break and a line would vanish.
            if (unit.lineBreak && unit.bytes == "\n" && !out.empty() && out.back() == '\r') {
                out += "\r\n";
            } else {
                out += unit.bytes;
            }
        }
        return out;
    }

    // The journal's append rule acts on the model as on the memo.
    bool isEmpty() const override { return units.empty(); }
    bool endsWithLineBreak() const override { return !units.empty() && units.back().lineBreak; }
    void appendAtEnd(std::string_view bytes) override {
        if (!bytes.empty() && bytes.front() == '\n' && endsWithLineBreak() && units.back().bytes == "\r") {
            units.back().bytes = "\r\n";
            bytes.remove_prefix(1);
        }
        appendBytes(bytes);
    }
    std::string text() const override { return bytes(); }
};

// The memo's history as the memo keeps it: a chain of journals, each put in by a replacement
// or an edit of the whole journal, and holding the edit steps made to it; undo and redo walk
// the whole chain both ways. A replacement into the untouched empty journal is where the
// chain begins. Journals far from the one shown keep only their state as it stands, without
// their own steps, once the history's live characters are spent.
struct History {
    struct Journal {
        Model current;
        std::vector<Model> past, future;
        bool edited = false; // made by an edit of the whole journal before it
        bool live = true;
    };
    std::vector<Journal> chain{Journal{}};
    std::size_t at = 0;
    qsizetype liveCharacters = 0;

    const Model& current() const { return chain[at].current; }

    void edited(Model next) {
        chain.resize(at + 1);
        Journal& j = chain[at];
        j.past.push_back(std::move(j.current));
        j.future.clear();
        j.current = std::move(next);
    }
    // An edit of the whole journal through the memo's own keys or typing makes a journal of
    // its own after this one, as a load does; an edit all the same, so nothing undone in this
    // one is left to redo.
    void editedWhole(Model next) {
        chain.resize(at + 1);
        chain[at].future.clear();
        chain.push_back(Journal{std::move(next), {}, {}, true});
        ++at;
        bound();
    }
    void replaced(Model next) {
        const Journal& j = chain[at];
        if (chain.size() == 1 && j.past.empty() && j.future.empty() && j.current.units.empty() &&
            j.current.bytes().empty()) {
            chain[0] = Journal{std::move(next), {}, {}};
            return;
        }
        chain.resize(at + 1);
        chain.push_back(Journal{std::move(next), {}, {}});
        ++at;
        bound();
    }
    bool undo() {
        Journal& j = chain[at];
        if (!j.past.empty()) {
            j.future.push_back(std::move(j.current));
            j.current = std::move(j.past.back());
            j.past.pop_back();
        } else if (at > 0) {
            moveTo(at - 1);
        } else {
            return false;
        }
        return true;
    }
    void redo() {
        Journal& j = chain[at];
        if (!j.future.empty()) {
            j.past.push_back(std::move(j.current));
            j.current = std::move(j.future.back());
            j.future.pop_back();
        } else if (at + 1 < chain.size()) {
            moveTo(at + 1);
        }
    }

private:
    void moveTo(std::size_t index) {
        at = index;
        chain[at].live = true;
        bound();
    }
    // The nearest journals keep their steps while their characters (a position each, and the
    // document's last) fit; the one an edit of the whole replaced always does.
    void bound() {
        const std::size_t wholeBefore = chain[at].edited ? at - 1 : at;
        std::vector<std::size_t> byDistance;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            if (i != at && i != wholeBefore && chain[i].live) {
                byDistance.push_back(i);
            }
        }
        const auto distance = [this](std::size_t i) { return i > at ? i - at : at - i; };
        std::stable_sort(byDistance.begin(), byDistance.end(),
                         [&](std::size_t a, std::size_t b) { return distance(a) < distance(b); });
        qsizetype live = 0;
        for (const std::size_t i : byDistance) {
            live += static_cast<qsizetype>(chain[i].current.units.size()) + 1;
            if (live > liveCharacters) {
                chain[i].live = false;
                chain[i].past.clear();
                chain[i].future.clear();
            }
        }
    }
};

// What a user can type or paste: plain and non-ASCII letters, characters outside the BMP, the
// replacement character itself, and everything the document takes for a line break.
const QString kTyped[] = {
    QStringLiteral("x"),       QStringLiteral("\u00e9"), QStringLiteral("\U0001F600"), QStringLiteral("\uFFFD"),
    QStringLiteral("\n"),      QStringLiteral("\r\n"),   QStringLiteral("\r"),         QStringLiteral("\u2029"),
    QStringLiteral("\u2028"),  QStringLiteral("\uFEFF"), QStringLiteral("a\nb"),       QStringLiteral("\uFDD0"),
    QStringLiteral("\u00a0z"), QStringLiteral("\r\r\n\n"),
};

// A position the caret can really reach: never between the halves of a surrogate pair.
int reachable(const QTextDocument& doc, int position) {
    const int last = doc.characterCount() - 1;
    position = std::clamp(position, 0, last);
    if (position > 0 && doc.characterAt(position).isLowSurrogate() && doc.characterAt(position - 1).isHighSurrogate()) {
        --position;
    }
    return position;
}

struct Step {
    std::uint8_t kind;
    std::uint16_t position;
    std::uint8_t argument;
};

class Script {
public:
    Script(TMemo& memo, JournalSession& session, History& history, std::string_view spare)
        : memo_(memo), session_(session), history_(history), spare_(spare) {}

    void run(const Step& step) {
        QTextDocument& doc = *memo_.document();
        const int from = reachable(doc, step.position);
        const int to = reachable(doc, from + step.argument % 16);
        const QString& text = kTyped[step.argument % std::size(kTyped)];
        switch (step.kind % 11) {
        case 0: // type at the caret
            edit(from, from, [&] { memo_.typeText(text); }, text);
            break;
        case 1: // Delete
        case 2: // a selection deleted
        {
            QTextCursor cursor(&doc);
            cursor.setPosition(from);
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            const int end = step.kind % 11 == 1 ? cursor.position() : to;
            edit(from, end, [&] { memo_.textCursor().removeSelectedText(); }, QString());
            break;
        }
        case 3: // a selection typed over
            edit(from, to, [&] { memo_.typeText(text); }, text, Keyed::Yes);
            break;
        case 4: { // the whole journal selected, then typed over, deleted or cut
            const int all = static_cast<int>(history_.current().units.size());
            switch (step.position % 3) {
            case 0:
                edit(0, all, [&] { memo_.typeText(text); }, text, Keyed::Yes);
                break;
            case 1:
                edit(0, all, [&] { press(Qt::Key_Delete); }, QString(), Keyed::Yes);
                break;
            default:
                edit(0, all, [&] { press(Qt::Key_X, Qt::ControlModifier); }, QString(), Keyed::Yes);
                break;
            }
            break;
        }
        case 5: // cut, then paste elsewhere: a step each
            cutAndPaste(from, to, step.position % 7);
            break;
        case 6:
            for (int n = step.argument % 4; n >= 0; --n) {
                memo_.undoEdit();
                history_.undo();
            }
            break;
        case 7:
            for (int n = step.argument % 4; n >= 0; --n) {
                memo_.redoEdit();
                history_.redo();
            }
            break;
        case 9:
            pressButton(step.argument);
            break;
        case 10:
            restore(step.argument);
            break;
        default: { // a load of other bytes, or of the recorder's lines: the recorder's state carries on
            const std::string bytes = step.argument & 0x80 ? recorderJournal(step.argument & 0x3f, step.argument & 0x40)
                                                           : std::string(spare_.substr(0, std::min<std::size_t>(spare_.size(), step.argument)));
            if (bytes != session_.text()) {
                memotest::show(session_, bytes);
                Model loaded = Model::loaded(bytes);
                loaded.recorder = history_.current().recorder;
                history_.replaced(std::move(loaded));
            }
            break;
        }
        }
    }

private:
    // `count` measurements as the recorder writes them, the last one left open when `count`
    // is odd; with bare LF breaks, as another editor may leave them.
    std::string recorderJournal(int count, bool lf) {
        journal::InMemoryJournal written;
        for (int i = 0; i < count; ++i) {
            const journal::MeasurementStart measured = journal::measurementStarting(
                "Опыт " + std::to_string(i % 7), Ticking::reading(clock_.seconds - 1000 + 10 * i), settings_);
            journal::appendStart(written, measured);
            if (i + 1 < count || count % 2 == 0) {
                journal::appendEnd(written, measured, Ticking::reading(clock_.seconds - 995 + 10 * i), settings_);
            }
        }
        std::string bytes = written.text();
        if (lf) {
            std::string bare;
            for (char c : bytes) {
                if (c != '\r') {
                    bare += c;
                }
            }
            bytes = std::move(bare);
        }
        return bytes;
    }

    // A measurement left running by a program that ended comes back over the journal the
    // window then shows: the journal shown with, at its end, the measurement's own start line,
    // another procedure's open start at the same moment, its start line closed, or its start
    // line with the name changed by hand. The next Stop must end it as itself.
    void restore(std::uint8_t argument) {
        ++clock_.seconds;
        const journal::MeasurementStart running =
            journal::measurementStarting("r", Ticking::reading(clock_.seconds - argument % 16), settings_);
        journal::InMemoryJournal restored(history_.current().bytes());
        switch (argument / 16 % 4) {
        case 0:
            journal::appendLine(restored, running.StartLine);
            break;
        case 1:
            journal::appendLine(restored, "p" + running.StartLine.substr(1));
            break;
        case 2:
            journal::appendLine(restored, running.StartLine);
            journal::appendEnd(restored, running, Ticking::reading(clock_.seconds), settings_);
            break;
        default:
            journal::appendLine(restored, "r2" + running.StartLine.substr(1));
            break;
        }
        const std::string bytes = restored.text();
        if (bytes != session_.text()) {
            memotest::show(session_, bytes);
            Model loaded = Model::loaded(bytes);
            loaded.recorder = history_.current().recorder;
            history_.replaced(std::move(loaded));
        }
        // The window takes the measurement up after the journal it belongs with is shown.
        session_.resume(running);
        Model next = history_.current();
        next.recorder = running;
        history_.chain[history_.at].current = std::move(next);
    }

    // Start or Stop, as the journal shown says, as the window does it: now, or at a moment
    // given a few seconds back (or ahead, which is refused), as a forgotten Start or Stop is
    // put right. What the recorder writes, and its state after, are a step of the history; a
    // moment refused changes nothing. A Stop never leaves an end line without its start: what
    // it wrote closes the journal's last measurement.
    void pressButton(std::uint8_t argument) {
        ++clock_.seconds;
        // The session's state is the one an undo or redo reached.
        const journal::RecorderState state = session_.recorderState();
        const journal::RecorderState modelState = history_.current().recorder;
        const journal::ClockReading now = clock_.now();
        // Now, or the moment given.
        journal::ClockReading pressedAt = now;
        Model next = history_.current();
        if (argument % 8 != 0) {
            const std::int64_t back = argument % 8 - 2; // -1 to 5 seconds
            const journal::ClockReading at = Ticking::reading(clock_.seconds - back);
            const journal::Correction verdict =
                state ? journal::checkStopAt(state, at, now) : journal::checkStartAt(at, now);
            const journal::Correction expected =
                back < 0 ? (state ? journal::Correction::EndInTheFuture : journal::Correction::StartInTheFuture)
                : state && at.instant < modelState->StartInstant ? journal::Correction::EndBeforeStart
                                                                    : journal::Correction::Taken;
            if (verdict != expected) {
                fail("a moment given was judged otherwise than the model judges it", "", session_.text());
            }
            if (verdict != journal::Correction::Taken) {
                return;
            }
            pressedAt = at;
        }
        if (state) {
            journal::appendEnd(next, *modelState, pressedAt, settings_);
            session_.stop(pressedAt);
            next.recorder.reset();
        } else {
            const journal::MeasurementStart started = journal::measurementStarting("p", pressedAt, settings_);
            journal::appendStart(next, started);
            session_.start("p", pressedAt);
            next.recorder = started;
        }
        history_.edited(std::move(next));
        if (state) {
            // The journal's last measurement is the one stopped, as itself: its name, its start
            // stamp, and a total that is the difference of its printed stamps.
            const std::string bytes = session_.text();
            const journal::JournalMeasurements read = journal::readMeasurements(bytes);
            const std::size_t lines = journal::splitLines(bytes).size() - 1; // the last is the empty rest
            const bool closed = !read.measurements.empty() && read.measurements.back().finished() &&
                                read.measurements.back().lastLine == lines;
            if (!closed) {
                fail("a Stop left its end without its start", "", bytes);
            }
            const journal::Measurement& last = read.measurements.back();
            if (last.name != journal::procedureNameOf(*state) || last.start != journal::startStampOf(*state, settings_) ||
                *last.seconds != journal::elapsedOnStamps(state->StartInstant, pressedAt.instant).count()) {
                fail("a Stop ended another measurement than its own", state->StartLine, bytes);
            }
        }
    }

    // A second later at each press, read the same by the memo and the model.
    struct Ticking : journal::Clock {
        std::int64_t seconds = 1700000000;
        journal::ClockReading now() const override { return reading(seconds); }
        static journal::ClockReading reading(std::int64_t second) {
            const auto instant = journal::Instant(std::chrono::seconds(second));
            return {{2024, 5, 1}, {8, static_cast<unsigned>(second / 60 % 60), static_cast<unsigned>(second % 60), 0},
                    instant};
        }
    };
    Ticking clock_;
    journal::RegionalSettings settings_;

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&memo_, &event);
    }

    // Whether an edit goes through the memo's own typing and keys, as the user's do, rather
    // than through the document's cursor.
    enum class Keyed { No, Yes };

    // Selects [from, to), then lets `action` replace it by `inserted`, as one undo step: a
    // journal of its own when a keyed edit replaces the whole journal.
    template <class Action>
    void edit(int from, int to, Action action, const QString& inserted, Keyed keyed = Keyed::No) {
        QTextCursor selection(memo_.document());
        selection.setPosition(from);
        selection.setPosition(to, QTextCursor::KeepAnchor);
        memo_.setTextCursor(selection);
        if (from == to && inserted.isEmpty()) {
            return; // nothing happens, and nothing to undo
        }
        QTextCursor block(memo_.document());
        block.beginEditBlock();
        action();
        block.endEditBlock();
        Model next = history_.current();
        const bool whole = keyed == Keyed::Yes && !next.units.empty() && std::min(from, to) == 0 &&
                           static_cast<std::size_t>(std::max(from, to)) == next.units.size();
        const auto first = next.units.begin() + std::min(from, to);
        next.units.erase(first, next.units.begin() + std::max(from, to));
        const std::vector<Unit> added = Model::typed(inserted);
        next.units.insert(next.units.begin() + std::min(from, to), added.begin(), added.end());
        if (whole) {
            history_.editedWhole(std::move(next));
        } else {
            history_.edited(std::move(next));
        }
    }

    void cutAndPaste(int from, int to, int target) {
        QTextCursor selection(memo_.document());
        selection.setPosition(from);
        selection.setPosition(to, QTextCursor::KeepAnchor);
        memo_.setTextCursor(selection);
        // Each in an edit of its own, as the user's keys make them: the document would merge
        // one into the other's step otherwise.
        {
            QTextCursor block(memo_.document());
            block.beginEditBlock();
            memo_.cut(); // with no selection, the clipboard keeps what it had
            block.endEditBlock();
        }
        if (from != to) {
            Model next = history_.current();
            next.units.erase(next.units.begin() + std::min(from, to), next.units.begin() + std::max(from, to));
            history_.edited(std::move(next));
        }
        // The caret moves between the two as a user moves it, with the cut's edit done and its
        // lines laid out: a view's caret is never placed inside an edit still open.
        QTextCursor caret(memo_.document());
        caret.setPosition(reachable(*memo_.document(), target));
        const auto at = static_cast<std::size_t>(caret.position());
        memo_.setTextCursor(caret);
        const QString pasted = QGuiApplication::clipboard()->text();
        {
            QTextCursor block(memo_.document());
            block.beginEditBlock();
            memo_.paste();
            block.endEditBlock();
        }
        if (!pasted.isEmpty()) {
            Model next = history_.current();
            const std::vector<Unit> added = Model::typed(pasted);
            next.units.insert(next.units.begin() + static_cast<std::ptrdiff_t>(std::min(at, next.units.size())),
                              added.begin(), added.end());
            history_.edited(std::move(next));
        }
    }

    TMemo& memo_;
    JournalSession& session_;
    History& history_;
    std::string_view spare_;
};

void expectSame(const JournalSession& session, const History& history, const std::string& when) {
    const std::string expected = history.current().bytes();
    if (session.recorderState() != history.current().recorder) {
        fail(when + ": the recorder's state is not the one this journal was made in", expected, memotest::serialize(session));
    }
    const std::string serialized = memotest::serialize(session);
    if (serialized != expected) {
        fail(when + ": the memo's bytes differ from the model's", expected, serialized);
    }
    if (session.text() != serialized) {
        fail(when + ": text() differs from serialize()", serialized, session.text());
    }
    // Every line the user sees is a line of the journal.
    const auto blocks = static_cast<std::size_t>(session.document()->blockCount());
    if (blocks != history.current().lines()) {
        std::fprintf(stderr, "memo_fuzzer: %s: %zu blocks for %zu lines\n", when.c_str(), blocks,
                     history.current().lines());
        dump("bytes", expected);
        std::abort();
    }
}

} // namespace

// Fontconfig, which Qt loads for the memo's font, keeps its configuration for the life of the
// process and never frees it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps references to these for the application's whole life.
    static int argc = 1;
    static char name[] = "memo_fuzzer";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<Step> steps(input.ConsumeIntegralInRange<std::size_t>(0, 12));
    for (Step& step : steps) {
        step.kind = input.ConsumeIntegral<std::uint8_t>();
        step.position = input.ConsumeIntegral<std::uint16_t>();
        step.argument = input.ConsumeIntegral<std::uint8_t>();
    }
    const auto lineLength = input.ConsumeIntegral<std::uint8_t>();
    // From runs of a character, slices of a byte and no other journal kept live, up.
    const JournalScale scale{.runPositions = 1 + input.ConsumeIntegral<std::uint8_t>() % 16,
                             .sliceBytes = 1 + input.ConsumeIntegral<std::uint8_t>() % 64u,
                             .history = {.liveCharacters = qsizetype{8} * input.ConsumeIntegral<std::uint8_t>()}};
    const std::string line = input.ConsumeBytesAsString(lineLength);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    // Each input from an empty clipboard: what an earlier one cut is no part of this one, and
    // a finding replays alone as it ran.
    QGuiApplication::clipboard()->clear();
    memotest::ShownJournal<> shown(scale);
    TMemo& memo = shown.memo;
    JournalSession& session = shown.session;
    memotest::show(session, bytes);
    History history;
    history.liveCharacters = scale.history.liveCharacters;
    history.replaced(Model::loaded(bytes));
    if (session.text() != bytes || memotest::serialize(session) != bytes) {
        fail("after load", bytes, memotest::serialize(session));
    }
    expectSame(session, history, "after load");

    // The program's own append, as a step of its own.
    Model appended = history.current();
    journal::appendLine(appended, line);
    journal::appendLine(session, line);
    history.edited(std::move(appended));
    expectSame(session, history, "after appendLine");

    Script script(memo, session, history, line);
    const bool verbose = std::getenv("MEMO_FUZZER_VERBOSE") != nullptr;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (verbose) {
            std::fprintf(stderr, "step %zu: kind %d position %d argument %d\n", i, steps[i].kind % 11, steps[i].position,
                         steps[i].argument);
            dump("  before", memotest::serialize(session));
            std::fprintf(stderr, "  document positions %d, model units %zu, text '%s'\n", memo.document()->characterCount() - 1,
                         history.current().units.size(), qPrintable(memo.document()->toPlainText()));
        }
        script.run(steps[i]);
        expectSame(session, history, "after step " + std::to_string(i) + " (kind " + std::to_string(steps[i].kind % 11) + ")");
    }

    // The program appends to whatever the user has left in the memo.
    Model edited = history.current();
    journal::appendLine(edited, line);
    journal::appendLine(session, line);
    history.edited(std::move(edited));
    expectSame(session, history, "after appendLine to the edited memo");

    // Undo all the way down gives back exactly the state the history started from.
    for (int n = 0; n < 64 && history.undo(); ++n) {
        memo.undoEdit();
        expectSame(session, history, "after undo " + std::to_string(n));
    }
    return 0;
}
