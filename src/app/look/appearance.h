#pragma once
// Whether the desktop wants the light or the dark appearance: the desktop portal's
// "org.freedesktop.appearance" "color-scheme" (1 dark, 2 light), read once without blocking and then
// followed through its SettingChanged signal. Until the portal answers, or when there is none, or it
// prefers neither, the platform palette's lightness decides. Tests and `--appearance` fix the mode.

#include <QDBusVariant>
#include <QObject>

#include <optional>

#include "app/look/theme.h"

namespace olvik::kit {

class Appearance : public QObject {
    Q_OBJECT

  public:
    // The application's one instance, made on first use (it starts asking the portal then).
    static Appearance& of_app();

    explicit Appearance(QObject* parent = nullptr);

    Mode mode() const;
    // The portal's last answer: 0 no preference, 1 dark, 2 light; none before it answered.
    std::optional<std::uint32_t> color_scheme() const { return scheme_; }

    // A mode that wins over the desktop's, or none to follow the desktop again.
    void set_fixed(std::optional<Mode> mode);

    // Asks the portal on the session bus, without waiting; its answer and later changes arrive as
    // `changed`. A portal that comes onto the bus later is asked when it comes.
    void watch_portal();
    // Whether the first question to the portal is over: answered, refused, timed out, or there is no bus.
    bool portal_settled() const { return settled_; }

  signals:
    // The mode differs from what it was.
    void changed(olvik::kit::Mode mode);
    // The first question to the portal is over (`portal_settled`).
    void settled();

  private slots:
    void setting_changed(const QString& name_space, const QString& key, const QDBusVariant& value);

  private:
    void read_portal();
    void settle();
    void take(std::optional<std::uint32_t> scheme);
    void set_mode(Mode mode);

    Mode platform_ = Mode::Light;
    std::optional<std::uint32_t> scheme_;
    std::optional<Mode> fixed_;
    Mode mode_ = Mode::Light;
    bool settled_ = false;
};

}  // namespace olvik::kit
