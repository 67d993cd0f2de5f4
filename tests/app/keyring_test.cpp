/*
 * Checks the passphrase rules, the keyring's handling of good and refused keys, and the stores
 * behind it. A keyring loads from its store once, at install; a set then has to pass the rules and
 * be persisted before the current key and the generation change. The tests keep their own pointer
 * to the store, so they can make it fail or look into it while the keyring uses it. The last test
 * works on the application-wide keyring and removes it at the end.
 */
#include "app/keys/keyring.h"

#include <gtest/gtest.h>

#include "app/keys/installed.h"
#include "app/program/globals.h"
#include "support/qt_loop.h"

namespace olvik::keys {
namespace {

TEST(KeyRules, LengthThenSpaces) {
    const std::string two_byte = "\xC3\xA9";  // é
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // Length is checked first: " abcd" breaks both rules and reports only the length.
    const std::string length = "Use at least 12 characters.", spaces = "Remove spaces from the start and end.";
    struct Case {
        std::string passphrase;
        std::optional<std::string> message;
    };
    // Length counts characters, not bytes, and outer spaces are part of it: a space and eleven
    // letters make 12, pass the length rule and then fail on the space. Both ends are tested
    // against Unicode White_Space, not just ASCII.
    const Case cases[] = {
        {times("a", 11), length},
        {times("a", 12), std::nullopt},
        {times(two_byte, 11), length},  // 22 bytes, 11 characters
        {times(two_byte, 12), std::nullopt},
        {" abcd", length},
        {" " + times("a", 11), spaces},
        {times("a", 11) + " ", spaces},
        {times("a", 11) + "\t", spaces},
        {times("a", 11) + "\n", spaces},
        {"\xC2\xA0" + times("a", 11), spaces},      // U+00A0
        {times("a", 11) + "\xC2\x85", spaces},      // U+0085
        {"\xE3\x80\x80" + times("a", 11), spaces},  // U+3000
        {"\xE2\x80\x8B" + times("a", 11), std::nullopt},  // U+200B is not White_Space
        {times("a", 11) + "\xEF\xBB\xBF", std::nullopt},  // U+FEFF neither
        {"correct horse battery", std::nullopt},          // inner spaces
    };
    for (const auto& c : cases) EXPECT_EQ(passphrase_rule_broken(c.passphrase), c.message) << c.passphrase;
}

// A store that refuses to persist, for the set that must change nothing.
class FailingStore : public KeyStore {
public:
    // Tests flip this while the keyring holds the same store, to allow one set and refuse the
    // next.
    bool fail_store = true;
    std::optional<std::string> load_failure;
    Result<std::optional<SecretBytes>> load() override {
        if (load_failure) return design_core::err(*load_failure);
        // Reports an empty store even after a successful store(), since nothing is kept here. What
        // the keyring returns in these tests is therefore its own copy.
        return std::optional<SecretBytes>();
    }
    Result<Unit> store(std::string_view) override {
        if (fail_store) return design_core::err(std::string("Keyring: the store is read-only"));
        return Unit{};
    }
    Result<Unit> remove() override { return Unit{}; }
};

TEST(Keyring, GenerationsCountSuccessfulSets) {
    auto store = std::make_shared<MemoryStore>();
    auto keyring = Keyring::install(store);
    EXPECT_FALSE(keyring->has_key());
    // The count starts at 1 with no key, and two good sets bring it to 3. The set of "short" fails
    // the length rule, so it adds neither a generation nor a notification.
    EXPECT_EQ(keyring->generation(), 1u);
    EXPECT_FALSE(keyring->current().has_value());
    int notified = 0;
    keyring->listen([&] { ++notified; });
    ASSERT_TRUE(keyring->set("first passphrase").ok());
    ASSERT_TRUE(keyring->set("second passphrase").ok());
    EXPECT_FALSE(keyring->set("short").ok());
    EXPECT_EQ(notified, 2);
    auto current = keyring->current();
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->passphrase.text(), "second passphrase");
    EXPECT_EQ(current->generation, 3u);
    EXPECT_EQ(store->load().value()->text(), "second passphrase");
    // A stored key is loaded without the rules.
    ASSERT_TRUE(store->store(" short ").ok());
    // A new keyring on the same store starts again at generation 1. The loaded text would fail a
    // set on both length and spaces.
    auto loaded = Keyring::install(store);
    EXPECT_EQ(loaded->current()->passphrase.text(), " short ");
    EXPECT_EQ(loaded->generation(), 1u);
}

TEST(Keyring, AFailingStoreChangesNothing) {
    auto store = std::make_shared<FailingStore>();
    auto keyring = Keyring::install(store);
    // The first set must succeed, so that there is a key and a generation of 2 for the refused set
    // to leave alone.
    store->fail_store = false;
    ASSERT_TRUE(keyring->set("first passphrase").ok());
    store->fail_store = true;
    auto refused = keyring->set("second passphrase");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Keyring: the store is read-only");
    EXPECT_TRUE(keyring->has_key());
    EXPECT_EQ(keyring->current()->passphrase.text(), "first passphrase");
    EXPECT_EQ(keyring->generation(), 2u);
}

TEST(Keyring, AFailedLoadIsKeptUntilTheFirstSet) {
    auto store = std::make_shared<FailingStore>();
    // Has to be in place before install, which is when the load happens.
    store->load_failure = "Keyring: Could not connect: No such file or directory";
    auto keyring = Keyring::install(store);
    EXPECT_FALSE(keyring->has_key());
    EXPECT_EQ(keyring->load_error(), "Keyring: Could not connect: No such file or directory");
    store->fail_store = true;
    // A refused set leaves the load error standing; only the successful one below clears it.
    EXPECT_FALSE(keyring->set("a good passphrase").ok());
    EXPECT_TRUE(keyring->load_error().has_value());
    store->fail_store = false;
    ASSERT_TRUE(keyring->set("a good passphrase").ok());
    EXPECT_EQ(keyring->load_error(), std::nullopt);
}

TEST(MemoryStore, Rows) {
    MemoryStore store;
    EXPECT_FALSE(store.load().value().has_value());
    // Removing from an empty store succeeds.
    EXPECT_TRUE(store.remove().ok());
    // Eleven characters, one short of the rule: the store itself doesn't check passphrases.
    ASSERT_TRUE(store.store("kept secret").ok());
    EXPECT_EQ(store.load().value()->text(), "kept secret");
    ASSERT_TRUE(store.remove().ok());
    EXPECT_FALSE(store.load().value().has_value());
}

TEST(KeyringGlobal, InstalledOnceAndChosenByRun) {
    testing::qt_application();
    // With no keyring installed yet, the global functions answer that there is no key.
    EXPECT_FALSE(has_key());
    EXPECT_FALSE(current_key().has_value());
    // The memory store is chosen only when the flag is set and the path, if there is one, isn't a
    // design file. The capital letters in the third path show that the ending is matched in any
    // case.
    EXPECT_NE(dynamic_cast<MemoryStore*>(choose_store(true, std::nullopt).get()), nullptr);
    EXPECT_NE(dynamic_cast<MemoryStore*>(choose_store(true, "page.html").get()), nullptr);
    EXPECT_EQ(dynamic_cast<MemoryStore*>(choose_store(true, "design.OLVIK").get()), nullptr);
    EXPECT_EQ(dynamic_cast<MemoryStore*>(choose_store(false, std::nullopt).get()), nullptr);
    install_keyring(std::make_shared<MemoryStore>());
    ASSERT_NE(installed_keyring(), nullptr);
    ASSERT_TRUE(installed_keyring()->set("a global passphrase").ok());
    EXPECT_TRUE(has_key());
    EXPECT_EQ(current_key()->generation, 2u);
    // Takes the keyring out of the application's globals, so that it doesn't outlive this test.
    Globals::of_app().remove<std::shared_ptr<Keyring>>();
}

}  // namespace
}  // namespace olvik::keys
