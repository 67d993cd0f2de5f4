#pragma once
// What the documents code asks of the window that shows a design: notifications, the platform prompt,
// whether a file is open in any tab, redraws. The window shell implements it; tests use a fake.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace olvik {

enum class NoticeKind { Plain, Success, Warning, Error };
enum class PromptLevel { Info, Warning, Critical };

class WindowSide {
public:
    virtual ~WindowSide() = default;

    // False once the window has closed; later work for it is dropped.
    virtual bool alive() const = 0;
    virtual void notify(NoticeKind kind, std::string text) = 0;
    // Shows the platform prompt; `answered` gets the index of the chosen answer once, or nothing when
    // the prompt went away without one.
    virtual void prompt(PromptLevel level, std::string message, std::string detail, std::vector<std::string> answers,
                        std::function<void(std::optional<int>)> answered) = 0;
    // Whether a design open in any window has this file (the documents list's open-document lookup).
    virtual bool is_open(std::string_view path) const = 0;
    // Asks every window to draw again.
    virtual void redraw_all() = 0;
};

}  // namespace olvik
