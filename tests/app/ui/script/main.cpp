// olvik-ui-script [--target NAME] [--size WxH] [--scale S] [--fake-clock] [--platform offscreen|xcb]
//                 [--appearance light|dark] [--open FILE] [--core] [--fonts] (--run 'STEPS' | --serve) [--png OUT]
//
// Opens the target's window and runs the steps: with --run the steps of the argument (separated by ";"
// or new lines), with --serve each line of standard input as it comes, until the input ends. Every step
// answers one JSON line on standard output: {"step": N, "do": "click ok"} and, for steps that read
// something, "result". A bad step (unknown, malformed, an unknown id, or not back within 5 s, as when it
// runs a nested event loop) answers {"step": N, "error": ...}, prints "step N: ..." on standard error and
// ends the program with status 1. --png writes the window's picture at the end. Arguments in a step are
// separated by spaces; "double quotes" keep spaces, with \" and \\ inside.
#include <QApplication>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <unistd.h>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "app/actions/keymap.h"
#include "app/kit/grab.h"
#include "app/look/appearance.h"
#include "app/look/palette.h"
#include "app/shaders/worker.h"
#include "input.h"
#include "script.h"

namespace olvik::ui_script {

namespace {

constexpr std::chrono::seconds kStepLimit{5};

void print_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void print_error(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Ends the program when a step is not back in time. The step may be stuck in a nested event loop that
// nothing here can leave cleanly, so the watch ends the process from its own thread.
class StepWatch {
  public:
    StepWatch() : thread_([this] { watch(); }) {}
    ~StepWatch() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void arm(int step, std::chrono::milliseconds limit) {
        std::lock_guard lock(mutex_);
        step_ = step;
        deadline_ = std::chrono::steady_clock::now() + limit;
        armed_ = true;
        changed_.notify_all();
    }
    void disarm() {
        std::lock_guard lock(mutex_);
        armed_ = false;
        changed_.notify_all();
    }

  private:
    void watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopping_) return;
            if (!armed_) {
                changed_.wait(lock);
                continue;
            }
            if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ && !stopping_ &&
                std::chrono::steady_clock::now() >= deadline_) {
                const std::string message =
                    "step " + std::to_string(step_) +
                    ": not back within 5 s (a nested event loop, such as QDialog::exec "
                    "or QMenu::exec, or a hang)";
                Json line;
                line["step"] = step_;
                line["error"] = message.substr(message.find(": ") + 2);
                print_line(line.dump());
                print_error(message);
                std::_Exit(1);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool stopping_ = false;
    int step_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
};

// A step's words: spaces separate, double quotes keep spaces, backslash escapes a quote or backslash.
Result<Args> words_of(const std::string& text) {
    Args words;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                word += text[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) return design_core::err("an unclosed quote");
    if (in_word) words.push_back(std::move(word));
    return words;
}

// The steps of a --run text or a --serve line: separated by ";" or new lines outside quotes.
std::vector<std::string> split_steps(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '\\' && i + 1 < text.size()) {
            piece += c;
            piece += text[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ';' || c == '\n')) {
            pieces.push_back(piece);
            piece.clear();
            continue;
        }
        piece += c;
    }
    pieces.push_back(piece);
    std::vector<std::string> steps;
    for (std::string& step : pieces) {
        const auto first = step.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        step.erase(0, first);
        step.erase(step.find_last_not_of(" \t\r") + 1);
        steps.push_back(std::move(step));
    }
    return steps;
}

class Driver {
  public:
    explicit Driver(Run& run) : run_(run) {}

    // Runs one step; false when it failed (and the program is to end with status 1).
    bool step(const std::string& text) {
        const int number = ++count_;
        Json line;
        line["step"] = number;
        line["do"] = text;
        Result<Json> outcome = run_step(number, text);
        if (!outcome.ok()) {
            line["error"] = outcome.error();
            print_line(line.dump());
            print_error("step " + std::to_string(number) + ": " + outcome.error());
            return false;
        }
        if (!outcome.value().is_null()) line["result"] = std::move(outcome.value());
        print_line(line.dump());
        return true;
    }

  private:
    Result<Json> run_step(int number, const std::string& text) {
        Result<Args> words = words_of(text);
        if (!words.ok()) return design_core::err(words.error());
        if (words.value().empty()) return design_core::err("an empty step");
        const std::string name = words.value().front();
        const Args args(words.value().begin() + 1, words.value().end());
        const Target& target = targets().at(run_.target);
        StepFn step;
        if (auto own = target.steps.find(name); own != target.steps.end()) step = own->second;
        auto found = steps().find(name);
        if (!step && found != steps().end()) step = found->second.run;
        if (!step) {
            std::string known;
            for (const auto& [step_name, entry] : steps()) known += (known.empty() ? "" : ", ") + step_name;
            return design_core::err("unknown step \"" + name + "\"; steps: " + known);
        }
        // A wait may take its own time; every other step is back within the limit.
        std::chrono::milliseconds limit = kStepLimit;
        if (name == "wait" && args.size() == 1) {
            int ms = 0;
            std::from_chars(args[0].data(), args[0].data() + args[0].size(), ms);
            limit += std::chrono::milliseconds(std::max(ms, 0));
        }
        watch_.arm(number, limit);
        Result<Json> outcome = step(run_, args);
        ui_test::settle();
        watch_.disarm();
        return outcome;
    }

    Run& run_;
    StepWatch watch_;
    int count_ = 0;
};

struct Options {
    std::string target = "probe";
    QSize size{1280, 800};
    double scale = 1;
    bool fake_clock = false;
    std::string open;
    std::set<std::string> flags;
    ui_test::Platform platform = ui_test::Platform::Offscreen;
    std::optional<std::string> run;
    bool serve = false;
    std::optional<std::string> png;
    std::optional<kit::Mode> appearance;  // the desktop's otherwise
};

constexpr const char* kUsage =
    "usage: olvik-ui-script [--target NAME] [--size WxH] [--scale S] [--fake-clock] "
    "[--platform offscreen|xcb] [--appearance light|dark] [--open FILE] [--core] [--fonts] (--run 'STEPS' | --serve) [--png OUT]";

Result<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> Result<std::string> {
            if (i + 1 >= argc) return design_core::err(argument + " needs a value");
            return std::string(argv[++i]);
        };
        if (argument == "--fake-clock") {
            options.fake_clock = true;
        } else if (argument == "--core") {
            options.flags.insert("core");
        } else if (argument == "--fonts") {
            options.flags.insert("fonts");
        } else if (argument == "--open") {
            Result<std::string> file = value();
            if (!file.ok()) return design_core::err(file.error());
            options.open = file.value();
        } else if (argument == "--serve") {
            options.serve = true;
        } else if (argument == "--target" || argument == "--size" || argument == "--scale" ||
                   argument == "--platform" || argument == "--run" || argument == "--png" ||
                   argument == "--appearance") {
            Result<std::string> text = value();
            if (!text.ok()) return design_core::err(text.error());
            const std::string& v = text.value();
            if (argument == "--target") {
                options.target = v;
            } else if (argument == "--size") {
                const auto x = v.find('x');
                int width = 0;
                int height = 0;
                const bool parsed =
                    x != std::string::npos &&
                    std::from_chars(v.data(), v.data() + x, width).ptr == v.data() + x &&
                    std::from_chars(v.data() + x + 1, v.data() + v.size(), height).ptr == v.data() + v.size();
                if (!parsed || width < 1 || height < 1 || width > 8192 || height > 8192) {
                    return design_core::err("not a size: \"" + v + "\" (WxH, 1 to 8192 each)");
                }
                options.size = QSize(width, height);
            } else if (argument == "--scale") {
                const bool parsed =
                    std::from_chars(v.data(), v.data() + v.size(), options.scale).ptr == v.data() + v.size();
                if (!parsed || !(options.scale >= 0.5 && options.scale <= 4)) {
                    return design_core::err("not a scale: \"" + v + "\" (0.5 to 4)");
                }
            } else if (argument == "--platform") {
                if (v == "offscreen") {
                    options.platform = ui_test::Platform::Offscreen;
                } else if (v == "xcb") {
                    options.platform = ui_test::Platform::Xcb;
                } else {
                    return design_core::err("not a platform: \"" + v + "\" (offscreen or xcb)");
                }
            } else if (argument == "--appearance") {
                if (v != "light" && v != "dark") {
                    return design_core::err("not an appearance: \"" + v + "\" (light or dark)");
                }
                options.appearance = v == "dark" ? kit::Mode::Dark : kit::Mode::Light;
            } else if (argument == "--run") {
                options.run = v;
            } else {
                options.png = v;
            }
        } else {
            return design_core::err("unknown option \"" + argument + "\"");
        }
    }
    if (options.run.has_value() == options.serve) return design_core::err("give either --run or --serve");
    if (targets().find(options.target) == targets().end()) {
        std::string known;
        for (const auto& [name, target] : targets()) known += (known.empty() ? "" : ", ") + name;
        return design_core::err("unknown target \"" + options.target + "\"; targets: " + known);
    }
    return options;
}

bool write_picture(const Run& run, const std::string& path) {
    const QImage picture = kit::grab_window(run.window);
    if (picture.isNull() || !picture.save(QString::fromStdString(path))) {
        print_error("could not save " + path + ": the picture could not be written");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Result<Options> parsed = parse_options(argc, argv);
    if (!parsed.ok()) {
        print_error(parsed.error());
        print_error(kUsage);
        return 2;
    }
    const Options& options = parsed.value();

    Run run;
    run.target = options.target;
    run.size = options.size;
    run.open = options.open;
    run.flags = options.flags;
    run.options.platform = options.platform;
    run.options.scale = options.scale;
    ui_test::prepare_environment(run.options);
    QApplication& app = ui_test::start_application(run.options, argc, argv);
    actions::bind_keys();
    // The program's own look, in the appearance asked for.
    if (options.appearance) kit::Appearance::of_app().set_fixed(options.appearance);
    palette::apply();
    if (options.fake_clock) {
        run.fake_clock = std::make_shared<async::FakeClock>();
        async::install_clock(run.fake_clock);
    }

    const Target& target = targets().at(options.target);
    std::unique_ptr<QWidget> window = target.make(run);
    run.window = window.get();
    window->setWindowTitle(QString::fromStdString("olvik-ui-script " + options.target));
    window->resize(options.size);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window.get(), 5000)) {
        print_error("the target's window was never shown");
        return 1;
    }
    if (!QTest::qWaitForWindowActive(window.get(), 2000)) print_error("notice: the window is not active");
    ui_test::settle();
    if (window->size() != options.size) {
        print_error("the target's window cannot be " + std::to_string(options.size.width()) + "x" +
                    std::to_string(options.size.height()) + "; it is " + std::to_string(window->width()) +
                    "x" + std::to_string(window->height()));
        return 1;
    }

    Driver driver(run);
    int status = 0;
    auto finish = [&](int code) {
        status = code;
        if (code == 0 && options.png && !write_picture(run, *options.png)) status = 1;
        app.exit(status);
    };
    Json ready;
    ready["ready"] = options.target;
    ready["size"] = {window->width(), window->height()};
    ready["scale"] = window->devicePixelRatioF();

    std::unique_ptr<QSocketNotifier> input;
    std::string pending;
    if (options.run) {
        QTimer::singleShot(0, &app, [&] {
            print_line(ready.dump());
            for (const std::string& step : split_steps(*options.run)) {
                if (!driver.step(step)) return finish(1);
            }
            finish(0);
        });
    } else {
        print_line(ready.dump());
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, &app, [&] {
            char buffer[4096];
            const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0) {
                input->setEnabled(false);
                return finish(0);
            }
            pending.append(buffer, static_cast<std::size_t>(count));
            // Steps turn the event loop; the next lines wait until they are back.
            input->setEnabled(false);
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                for (const std::string& step : split_steps(line)) {
                    if (!driver.step(step)) return finish(1);
                }
            }
            input->setEnabled(true);
        });
    }
    app.exec();
    window.reset();
    // The documents' shader threads end before the exit's handlers free the GPU and compiler libraries'
    // state under them, as the program's own exit does.
    if (!shaders::end_workers(std::chrono::seconds(10))) {
        print_error("shader threads still running at exit");
        std::fflush(stdout);
        std::_Exit(1);
    }
    return status;
}

}  // namespace olvik::ui_script

int main(int argc, char** argv) {
    return olvik::ui_script::main(argc, argv);
}
