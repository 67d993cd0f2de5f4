/*
 * Checks the result type that the libraries share: that their own names for it are the same type,
 * which values convert to it, and what it holds and gives back. The type rules are static
 * assertions, so breaking one stops the build instead of failing a test. Reading the side a result
 * does not hold ends the process, which the last test checks.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "design-core/base/result.h"
#include "design-file/error.h"
#include "design-mcp/result.h"
#include "shaders/result.h"

namespace {

// Every library's result is the one type, each with its own error.
static_assert(std::is_same_v<design_core::Result<int, std::string>, base::Result<int, std::string>>);
static_assert(std::is_same_v<design_mcp::Result<int>, base::Result<int, std::string>>);
static_assert(std::is_same_v<shaders::Result<int>, base::Result<int, std::string>>);
static_assert(std::is_same_v<design_file::Result<int>, base::Result<int, design_file::Error>>);
static_assert(std::is_same_v<design_core::Unit, design_mcp::Unit>);

// A text becomes an error only through `err`; an error type of its own becomes one as it is.
static_assert(!std::is_convertible_v<const char*, base::Result<int, std::string>>);
static_assert(!std::is_convertible_v<std::string, base::Result<int, std::string>>);
// When value and error are both text, a plain string is taken as the value.
static_assert(std::is_convertible_v<std::string, base::Result<std::string, std::string>>);
static_assert(std::is_convertible_v<design_file::Error, design_file::Result<int>>);
static_assert(std::is_convertible_v<base::Err<const char*>, base::Result<int, std::string>>);

TEST(Result, HoldsAValueOrAnError) {
    struct Case {
        base::Result<std::string, std::string> result;
        bool ok;
        std::string text;
    };
    // An empty string is still a value: success does not depend on the content.
    const Case cases[] = {
        {std::string("a value"), true, "a value"},
        {base::err("an error"), false, "an error"},
        {design_core::err(std::string("an error of the core")), false, "an error of the core"},
        {shaders::err("a shader error"), false, "a shader error"},
        {std::string(), true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.ok(), c.ok) << c.text;
        EXPECT_EQ(static_cast<bool>(c.result), c.ok) << c.text;
        // Reads the side that is held, since the other would end the process.
        EXPECT_EQ(c.ok ? c.result.value() : c.result.error(), c.text);
        EXPECT_EQ(c.result.value_or("fallback"), c.ok ? c.text : "fallback");
    }
}

TEST(Result, KeepsTheContainersOwnError) {
    // The container's error converts without err(), while the next result shows that err() takes
    // it too.
    const design_file::Result<int> wrong = design_file::Error::wrong_key();
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().kind(), design_file::Error::Kind::WrongKey);
    const design_file::Result<int> damaged = base::err(design_file::Error::damaged("file is truncated"));
    EXPECT_EQ(damaged.error().reason(), "file is truncated");
    const design_file::Result<int> seven = 7;
    EXPECT_EQ(*seven, 7);
}

TEST(Result, MovesItsValueAndErrorOut) {
    // A hundred characters are more than the usual small-string buffer holds, so the text lives on
    // the heap and is really moved.
    base::Result<std::string> value = std::string(100, 'v');
    EXPECT_EQ(std::move(value).value(), std::string(100, 'v'));
    base::Result<int> error = base::err(std::string(100, 'e'));
    EXPECT_EQ(std::move(error).error(), std::string(100, 'e'));
}

TEST(ResultDeathTest, ReadTheWrongWayRoundStops) {
    const base::Result<int> error = base::err("no value");
    // EXPECT_DEATH runs the statement in a child process and matches its error output, so the test
    // itself goes on.
    EXPECT_DEATH((void)error.value(), "result value taken from an error");
    const base::Result<int> value = 1;
    EXPECT_DEATH((void)value.error(), "result error taken from a value");
}

}  // namespace
