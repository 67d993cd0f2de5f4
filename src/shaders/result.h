#pragma once
// A failure as a value: either a T or an error text, never both.

#include <string>
#include <utility>
#include <variant>

#include "shaders/check.h"

namespace shaders {

struct Err {
    std::string error;
};

inline Err err(std::string text) { return Err{std::move(text)}; }

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Err e) : state_(std::in_place_index<1>, std::move(e.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        SHADERS_CHECK(ok(), "result value taken from an error");
        return std::get<0>(state_);
    }
    const T& value() const& {
        SHADERS_CHECK(ok(), "result value taken from an error");
        return std::get<0>(state_);
    }
    T&& value() && {
        SHADERS_CHECK(ok(), "result value taken from an error");
        return std::get<0>(std::move(state_));
    }
    const std::string& error() const {
        SHADERS_CHECK(!ok(), "result error taken from a value");
        return std::get<1>(state_);
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, std::string> state_;
};

}  // namespace shaders
