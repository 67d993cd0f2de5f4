// The unlock dialog driven through its widgets: a wrong key shows the message and keeps asking, the
// right one answers once with the stored flag; Cancel answers nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "app/keys/keyring.h"
#include "app/onboarding/unlock.h"
#include "design-file/container.h"
#include "support/qt_loop.h"

namespace olvik {
namespace {

// Seals an empty set of entries under a key made from the passphrase, then copies the bytes into a
// shared vector, so the returned data no longer depends on the local key or sealed buffer.
std::shared_ptr<const std::vector<std::uint8_t>> sealed_with(const std::string& passphrase) {
    auto key = design_file::FileKey::generate(passphrase, {8, 1, 1});
    auto sealed = design_file::seal_entries({}, *key);
    return std::make_shared<const std::vector<std::uint8_t>>(sealed->data(), sealed->data() + sealed->size());
}

TEST(UnlockDialog, AsksUntilTheKeyOpensTheFileAndAnswersOnce) {
    // Qt needs an application object before the first QWidget is constructed.
    testing::qt_application();
    QWidget window;
    auto keyring = keys::Keyring::install(std::make_shared<keys::MemoryStore>());
    std::vector<std::optional<bool>> answers;
    onboarding::Unlock::ask(
        &window, "Card.olvik", sealed_with("the card's own key"), keyring.get(),
        [&](std::optional<onboarding::UnlockAttempt::Answer> answer) {
            // Flattens each answer to its stored flag, with nullopt for no answer, so one vector
            // comparison checks both the value and the number of calls.
            answers.push_back(answer ? std::optional<bool>(answer->stored) : std::nullopt);
        });
    auto* dialog = window.findChild<QDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "\u201cCard.olvik\u201d is locked");
    auto* key = dialog->findChild<QLineEdit*>();
    auto* open = dialog->findChild<QPushButton*>("unlock-open");
    ASSERT_TRUE(key && open);
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(dialog->findChild<QCheckBox*>("remember-key")) << "no key is set up";
    key->setText("not the key");
    open->click();
    // The reply to a wrong key is awaited by running the event loop. isVisibleTo(dialog) asks
    // whether the label is hidden within the dialog, so it works although the test never shows the
    // window.
    ASSERT_TRUE(testing::run_until([&] {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisibleTo(dialog) && label->text().startsWith("That key")) return true;
        return false;
    }));
    EXPECT_TRUE(answers.empty());
    key->setText("the card's own key");
    open->click();
    ASSERT_TRUE(testing::run_until([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, (std::vector<std::optional<bool>>{true}));
    EXPECT_EQ(keyring->generation(), 2u);

    // With a key set up there is no check box; Cancel answers nothing.
    std::vector<std::optional<bool>> cancelled;
    // The same keyring is passed again, so the key stored by the first unlock is what removes the
    // check box here.
    onboarding::Unlock::ask(
        &window, "Other.olvik", sealed_with("another file key"), keyring.get(),
        [&](std::optional<onboarding::UnlockAttempt::Answer> answer) {
            cancelled.push_back(answer ? std::optional<bool>(answer->stored) : std::nullopt);
        });
    // Picked by title, since the first dialog may still be a child of the window and a plain
    // findChild could return it.
    QDialog* second = nullptr;
    for (QDialog* candidate : window.findChildren<QDialog*>())
        if (candidate->windowTitle().contains("Other")) second = candidate;
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->findChild<QCheckBox*>("remember-key"));
    second->findChild<QPushButton*>("unlock-cancel")->click();
    // Checked without running the event loop, so Cancel has to call back within click() itself.
    EXPECT_EQ(cancelled, (std::vector<std::optional<bool>>{std::nullopt}));
}

}  // namespace
}  // namespace olvik
