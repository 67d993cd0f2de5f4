// olvik-ui-script against its `probe` target: each script's dump shows what the input reached.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "environment.h"

namespace olvik::ui_test {
namespace {

using nlohmann::ordered_json;

// Runs the script program as a child process and judges it from outside: by its exit code, its
// error text and the JSON lines it prints. For one-shot runs, run_script collects these into a
// ScriptRun, and log_after and text_after add a dump step at the end so that the last result is
// the state left by the input. ServedScript instead keeps one process open and trades lines with
// it. Each run starts a new probe, so whatever a check needs has to happen within the same steps.
class ProbeScript : public ::testing::Test {
  protected:
    void SetUp() override { application(); }
};

// The status stays -1 unless the process ended normally, so a crash or a timeout can't be taken
// for exit code 0 or 1.
struct ScriptRun {
    int status = -1;
    std::vector<ordered_json> lines;
    std::string errors;
    qint64 elapsed_ms = 0;

    // The result of the last step that gave one.
    ordered_json last_result() const {
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            if (line->contains("result")) return (*line)["result"];
        }
        return nullptr;
    }
};

ScriptRun run_script(const std::string& steps, QStringList options = {}) {
    QProcess process;
    options << "--target"
            << "probe"
            << "--run" << QString::fromStdString(steps);
    QElapsedTimer clock;
    clock.start();
    process.start(OLVIK_UI_SCRIPT, options);
    ScriptRun run;
    // After a kill the second wait lets the process really end, so the QProcess is not destroyed
    // while its child still runs.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        run.errors = "the script did not end";
        return run;
    }
    run.elapsed_ms = clock.elapsed();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = process.readAllStandardError().toStdString();
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty()) run.lines.push_back(ordered_json::parse(line.toStdString()));
    }
    return run;
}

// The probe's log after the steps.
std::vector<std::string> log_after(const std::string& steps, QStringList options = {}) {
    ScriptRun run = run_script(steps + "; dump log", std::move(options));
    EXPECT_EQ(run.status, 0) << run.errors;
    // EXPECT_EQ records a failure but goes on, and ASSERT_EQ can't be used in a function that
    // returns a value, so this return keeps a failed run's missing result from being read.
    if (run.status != 0) return {};
    return run.last_result().get<std::vector<std::string>>();
}

std::string text_after(const std::string& steps, const std::string& id, QStringList options = {}) {
    ScriptRun run = run_script(steps + "; dump " + id, std::move(options));
    EXPECT_EQ(run.status, 0) << run.errors;
    if (run.status != 0) return {};
    return run.last_result().value("text", "");
}

// The log lines that start with `prefix`, in order.
std::vector<std::string> lines_with(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : log) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
}

// A step with a count sends that many presses, numbered from 1: the four steps give 1, then 1 2,
// then 1 2 3, then 1 for the right button. The count starts again with each step, so presses of
// separate steps never join into a double click.
TEST_F(ProbeScript, ClickCountsFollowThePressTimestamps) {
    const auto presses =
        lines_with(log_after("click pad-a; click pad-a 2; click pad-a 3; click pad-a right"), "press");
    EXPECT_EQ(presses,
              (std::vector<std::string>{"press pad-a left 1", "press pad-a left 1", "press pad-a left 2",
                                        "press pad-a left 1", "press pad-a left 2", "press pad-a left 3",
                                        "press pad-a right 1"}));
}

TEST_F(ProbeScript, ThePointerEntersAndLeavesTheWidgetsOnItsWay) {
    const auto crossings = log_after("hover pad-a; hover pad-b");
    EXPECT_EQ(crossings, (std::vector<std::string>{"enter pad-a", "leave pad-a", "enter pad-b"}));
}

// Qt sends the mouse events of a held button to the widget that was pressed. The release over
// pad-b therefore goes to pad-a, which logs it as outside.
TEST_F(ProbeScript, ADragReleasedOverAnotherWidgetReachesThePressedOne) {
    const auto log = log_after("drag pad-a pad-b");
    EXPECT_EQ(lines_with(log, "press"), (std::vector<std::string>{"press pad-a left 1"}));
    EXPECT_EQ(lines_with(log, "release"), (std::vector<std::string>{"release pad-a left outside"}));
}

// pad-a keeps its wheel event, while scroll-content lets it pass on to the scroll area around it,
// which moves. That is why one wheel line and one scroll line come from two turns. How far the
// area scrolls is left open; it just has to leave 0.
TEST_F(ProbeScript, AWheelTurnReachesTheWidgetOrGoesOnToItsScrollArea) {
    const auto log = log_after("wheel pad-a -120; wheel scroll-content -120");
    EXPECT_EQ(lines_with(log, "wheel"), (std::vector<std::string>{"wheel pad-a 0 -120"}));
    ASSERT_EQ(lines_with(log, "scroll").size(), 1u);
    EXPECT_NE(lines_with(log, "scroll")[0], "scroll scroller 0");
}

TEST_F(ProbeScript, KeysAndTextReachTheFocus) {
    struct Case {
        const char* steps;
        const char* text;
    };
    // In the first case secondary-a selects the draft, so the next text replaces it; in the
    // second, ab loses its b before c is added. The quotes of the last case group the words and
    // are not typed.
    const Case cases[] = {
        {"click name-field; type draft; key secondary-a; type final", "final"},
        {"click name-field; type ab; key backspace; type c", "ac"},
        {"click name-field; type é; ime ñandú", "éñandú"},
        {"click name-field; type \"two words\"", "two words"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_after(c.steps, "name-field"), c.text) << c.steps;
}

TEST_F(ProbeScript, AKeystrokePassesTheKeyFilterToItsAction) {
    const auto actions = lines_with(log_after("click name-field; key secondary-shift-s"), "action");
    EXPECT_EQ(actions, (std::vector<std::string>{"action design::SaveAs"}));
}

TEST_F(ProbeScript, MenusDialogsClipboardAndDrops) {
    struct Case {
        std::string steps;
        std::string line;
    };
    const std::string path = QDir::tempPath().toStdString() + "/olvik-probe-" +
                             std::to_string(QCoreApplication::applicationPid()) + ".olvik";
    const Case cases[] = {
        {"click menu-button; menu Export > HTML", "menu HTML"},
        {"click menu-button; menu Open…", "menu Open…"},
        {"click message-button; answer No", "message No"},
        {"click file-button; file " + path, "file " + path},
        {"click copy-button", "copy"},
        {"drop drop-target dropped words", "drop drop-target dropped words"},
    };
    for (const Case& c : cases) {
        // The log also holds the events of the clicks that led here, so the expected line is
        // searched for and not compared with the whole log.
        const auto log = log_after(c.steps);
        EXPECT_NE(std::find(log.begin(), log.end(), c.line), log.end()) << c.steps;
    }
    ScriptRun copied = run_script("click copy-button; dump clipboard");
    ASSERT_EQ(copied.status, 0) << copied.errors;
    EXPECT_EQ(copied.last_result()["text"], "copied from the probe");
    // The message box is a window of its own, with its text in the dump.
    ScriptRun asked = run_script("click message-button; dump probe-message");
    ASSERT_EQ(asked.status, 0) << asked.errors;
    EXPECT_NE(asked.last_result().dump().find("Keep the changes?"), std::string::npos);
}

// Steps count from 1, so a bad second step is reported as step 2 although the first one ran. The
// messages are matched as parts of the error text, which lets the lists of ids and steps go on
// after the expected beginning.
TEST_F(ProbeScript, ABadStepEndsTheScriptWithItsNumber) {
    struct Case {
        const char* steps;
        const char* message;
    };
    const Case cases[] = {
        {"hover pad-a; click nope",
         "step 2: no element \"nope\"; ids: copy-button, drop-target, exec-button"},
        {"click", "step 1: usage: click ID [COUNT] [left|right|middle]"},
        {"click pad-a twice", "step 1: not a mouse button: \"twice\""},
        {"frobnicate pad-a", "step 1: unknown step \"frobnicate\"; steps: "},
        {"type \"unclosed", "step 1: an unclosed quote"},
        {"key secondary-banana", "step 1: not a keystroke: \"secondary-banana\""},
        {"menu New", "step 1: no menu is open"},
        {"advance 10", "step 1: advance needs --fake-clock"},
    };
    for (const Case& c : cases) {
        ScriptRun run = run_script(c.steps);
        EXPECT_EQ(run.status, 1) << c.steps;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.steps << "\n" << run.errors;
    }
}

// Serves steps from standard input: the ready line, then one answer per line sent.
class ServedScript {
  public:
    // Waits for the ready line before a test can send anything. If none comes, next_line() gives
    // an empty object, the default text does not match and ready() is false.
    ServedScript() {
        process_.start(OLVIK_UI_SCRIPT, {"--target", "probe", "--serve"});
        ready_ = next_line().value("ready", "") == "probe";
    }
    ~ServedScript() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool ready() const { return ready_; }
    void send(const std::string& line) {
        process_.write(QByteArray::fromStdString(line + "\n"));
        // No event loop runs in these tests, so the written line is pushed out here before an
        // answer is awaited.
        process_.waitForBytesWritten();
    }
    ordered_json next_line() {
        // One wait may bring just part of a line, so it is repeated until a whole line can be
        // parsed. The 10 s limit applies to each wait and not to the sum.
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(10000)) return ordered_json::object();
        }
        return ordered_json::parse(process_.readLine().toStdString());
    }
    QProcess& process() { return process_; }

  private:
    QProcess process_;
    bool ready_ = false;
};

TEST_F(ProbeScript, ServedLinesAnswerOneByOneUntilTheInputEnds) {
    ServedScript served;
    ASSERT_TRUE(served.ready());
    served.send("click name-field; type served");
    EXPECT_EQ(served.next_line()["step"], 1);
    EXPECT_EQ(served.next_line()["step"], 2);
    served.send("dump name-field");
    EXPECT_EQ(served.next_line()["result"]["text"], "served");
    served.process().closeWriteChannel();
    ASSERT_TRUE(served.process().waitForFinished(10000));
    EXPECT_EQ(served.process().exitCode(), 0);
}

// The click opens a loop that does not return, and the script has to end itself at its 5 s limit.
// The outer wait of 15 s is longer than the 6 s allowed, so a late end still reaches the exact
// time check.
TEST_F(ProbeScript, AStepRunningANestedEventLoopFailsWithinSixSeconds) {
    ServedScript served;
    ASSERT_TRUE(served.ready());
    QElapsedTimer clock;
    clock.start();
    served.send("click exec-button");
    ASSERT_TRUE(served.process().waitForFinished(15000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(served.process().exitCode(), 1);
    const std::string errors = served.process().readAllStandardError().toStdString();
    EXPECT_NE(errors.find("step 1: not back within 5 s"), std::string::npos) << errors;
    EXPECT_GE(elapsed, 5000);
    EXPECT_LT(elapsed, 6000);
}

TEST_F(ProbeScript, TheDelayedLabelWaitsForTheFakeClock) {
    const QStringList fake{"--fake-clock"};
    EXPECT_EQ(text_after("click timer-button; advance 1499", "timer-label", fake), "waiting");
    EXPECT_EQ(text_after("click timer-button; advance 1500", "timer-label", fake), "fired 1");
    // Two clicks a second apart: each fires 1,500 ms after its own click.
    EXPECT_EQ(
        text_after("click timer-button; advance 1000; click timer-button; advance 1000", "timer-label", fake),
        "fired 1");
    // The clicks come at 0 and 1,000 ms, so they are due at 1,500 and 2,500. This run stops at
    // 2,500 and sees both; the one above stops at 2,000 and sees the first.
    EXPECT_EQ(
        text_after("click timer-button; advance 1000; click timer-button; advance 1500", "timer-label", fake),
        "fired 2");
}

TEST_F(ProbeScript, ThePictureIsTheWindowSizeTimesTheScale) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* scale : {"1", "2"}) {
        const QString path = folder.filePath(QString("probe-%1.png").arg(scale));
        ScriptRun run = run_script("hover ok-button", {"--size", "640x480", "--scale", scale, "--png", path});
        ASSERT_EQ(run.status, 0) << run.errors;
        // Pillow reads the size from the written file, so the check does not depend on Qt. The
        // window size is given in logical pixels: at scale 2, 640x480 becomes 1280x960.
        QProcess pillow;
        pillow.start(
            "/usr/bin/python3",
            {"-c", "import sys; from PIL import Image; print('%dx%d' % Image.open(sys.argv[1]).size)", path});
        ASSERT_TRUE(pillow.waitForFinished(20000));
        const std::string size = pillow.readAllStandardOutput().trimmed().toStdString();
        EXPECT_EQ(size, std::string(scale) == "1" ? "640x480" : "1280x960") << scale;
    }
}

}  // namespace
}  // namespace olvik::ui_test
