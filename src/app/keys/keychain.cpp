// libsecret pulls in GLib, whose headers name struct members `signals`, a Qt keyword: nothing of Qt here.
#include <libsecret/secret.h>
// libsecret 0.20 exports its backend chooser (Secret Service, or the portal's keyring file when
// sandboxed) but leaves its header out of secret.h.
#define __SECRET_INSIDE_HEADER__
#include <libsecret/secret-backend.h>
#undef __SECRET_INSIDE_HEADER__

#include "app/keys/keychain.h"

namespace olvik::keys {
namespace {

// Items match on the three attributes whoever wrote them: other programs' schemas (and libsecret's
// own xdg:schema attribute) do not matter.
const SecretSchema* schema() {
    static const SecretSchema value = {"org.olvik.Password",
                                       SECRET_SCHEMA_DONT_MATCH_NAME,
                                       {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                       0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &value;
}

std::string failure(GError* error) {
    std::string text = "Keyring: " + std::string(error != nullptr && error->message != nullptr ? error->message
                                                                                              : "the keyring failed");
    if (error != nullptr) g_error_free(error);
    return text;
}

bool valid_utf8(const SecretBytes& bytes) {
    return g_utf8_validate(reinterpret_cast<const gchar*>(bytes.data()), static_cast<gssize>(bytes.size()), nullptr);
}

struct BackendWait {
    GMainLoop* loop;
    SecretBackend* backend = nullptr;
    GError* error = nullptr;
};

void backend_ready(GObject*, GAsyncResult* result, gpointer data) {
    auto* wait = static_cast<BackendWait*>(data);
    wait->backend = secret_backend_get_finish(result, &wait->error);
    g_main_loop_quit(wait->loop);
}

// The user's default keyring, opened and unlocked: the Secret Service's "default" collection (the
// desktop may prompt), or, sandboxed, the keyring file the portal's secret unlocks. libsecret picks.
Result<Unit> open_keyring() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    BackendWait wait{g_main_loop_new(context, FALSE)};
    secret_backend_get(SECRET_BACKEND_OPEN_SESSION, nullptr, backend_ready, &wait);
    g_main_loop_run(wait.loop);
    g_main_loop_unref(wait.loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (wait.error != nullptr) return design_core::err(failure(wait.error));
    Result<Unit> opened = Unit{};
    if (SECRET_IS_SERVICE(wait.backend)) {
        SecretService* service = SECRET_SERVICE(wait.backend);
        GError* error = nullptr;
        SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                        SECRET_COLLECTION_NONE, nullptr, &error);
        if (error != nullptr) {
            opened = design_core::err(failure(error));
        } else if (collection != nullptr && secret_collection_get_locked(collection)) {
            GList* objects = g_list_append(nullptr, collection);
            gint unlocked = secret_service_unlock_sync(service, objects, nullptr, nullptr, &error);
            g_list_free(objects);
            if (error != nullptr) opened = design_core::err(failure(error));
            else if (unlocked == 0) opened = design_core::err(std::string("Keyring: the default keyring stayed locked"));
        }
        if (collection != nullptr) g_object_unref(collection);
    }
    // libsecret caches the backend without holding a reference of its own, and its password calls find
    // it there: the first one obtained is kept for the process, later ones are released.
    static SecretBackend* kept = nullptr;
    if (kept == nullptr) kept = wait.backend;
    else g_object_unref(wait.backend);
    return opened;
}

}  // namespace

Result<std::optional<SecretBytes>> Keychain::load() {
    if (auto opened = open_keyring(); !opened.ok()) return design_core::err(opened.error());
    GError* error = nullptr;
    GList* items = secret_password_search_sync(schema(), SECRET_SEARCH_UNLOCK, nullptr, &error, "application", "olvik",
                                               "service", service_.c_str(), "account", account_.c_str(), nullptr);
    if (error != nullptr) return design_core::err(failure(error));
    if (items == nullptr) return std::optional<SecretBytes>();
    // The first item in the keyring's order; others are neither read nor changed.
    auto* first = static_cast<SecretRetrievable*>(items->data);
    SecretValue* value = secret_retrievable_retrieve_secret_sync(first, nullptr, &error);
    g_list_free_full(items, g_object_unref);
    if (error != nullptr) {
        if (value != nullptr) secret_value_unref(value);
        return design_core::err(failure(error));
    }
    if (value == nullptr) return design_core::err(std::string("Keyring: the item holds no secret"));
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    SecretBytes secret(std::string_view(bytes, length));
    secret_value_unref(value);
    if (!valid_utf8(secret)) return design_core::err(std::string("the stored key is not text"));
    return std::optional<SecretBytes>(std::move(secret));
}

Result<Unit> Keychain::store(std::string_view secret) {
    if (auto opened = open_keyring(); !opened.ok()) return opened;
    GError* error = nullptr;
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, service_.c_str(), value, nullptr, &error,
                                      "application", "olvik", "service", service_.c_str(), "account",
                                      account_.c_str(), nullptr);
    secret_value_unref(value);
    if (error != nullptr) return design_core::err(failure(error));
    return Unit{};
}

Result<Unit> Keychain::remove() {
    if (auto opened = open_keyring(); !opened.ok()) return opened;
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "application", "olvik", "service", service_.c_str(),
                               "account", account_.c_str(), nullptr);
    if (error != nullptr) return design_core::err(failure(error));
    return Unit{};
}

}  // namespace olvik::keys
