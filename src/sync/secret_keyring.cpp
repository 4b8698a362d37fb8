/*
 * Implements the keyring interface with libsecret's synchronous calls. Storing, looking up and
 * clearing pass the same schema and the same url and user attributes, which is how one call finds
 * the item another wrote. Each call starts with a null GError pointer, and a set one becomes the
 * result's error through keyring_error. The class holds no state, so every call asks the keyring
 * afresh.
 */
#include "secret_keyring.hpp"

#include <libsecret/secret.h>

#include <cstdio>

namespace vesk::sync {
namespace {

const SecretSchema* password_schema() {
    static const SecretSchema schema = {
        "com.tarnel.vesk.SyncPassword",
        SECRET_SCHEMA_NONE,
        {
            {"url", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

// The keyring's own message (never the password: it is in no error).
error_info keyring_error(GError* error) {
    error_info info = make_error(error ? error->message : "the keyring did not answer");
    if (error)
        g_error_free(error);
    return info;
}

class secret_keyring final : public keyring {
  public:
    result<std::optional<std::string>> lookup(const std::string& url,
                                              const std::string& user) override {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_nonpageable_sync(
            password_schema(), nullptr, &error, "url", url.c_str(), "user", user.c_str(), nullptr);
        if (error)
            return keyring_error(error);
        // No error and no text means that no item matches: an empty optional, which callers can
        // tell apart from a keyring that failed.
        if (!found)
            return std::optional<std::string>();
        // The text is copied before libsecret's own buffer is released; that buffer must go back
        // through secret_password_free.
        std::optional<std::string> password(found);
        secret_password_free(found);
        return password;
    }

    noresult store(const std::string& url, const std::string& user,
                   const std::string& password) override {
        GError* error = nullptr;
        const std::string label = "Vesk备忘录 同步密码 (" + user + " @ " + url + ")";
        if (!secret_password_store_sync(password_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                        password.c_str(), nullptr, &error, "url", url.c_str(),
                                        "user", user.c_str(), nullptr)) {
            // keyring_error frees the GError, so the log line below reads the message from the
            // result.
            auto failed = keyring_error(error);
            std::fprintf(stderr, "veskapp: keyring: the password is kept for this run only: %s\n",
                         failed.message.c_str());
            return failed;
        }
        return {};
    }

    noresult clear(const std::string& url, const std::string& user) override {
        GError* error = nullptr;
        secret_password_clear_sync(password_schema(), nullptr, &error, "url", url.c_str(), "user",
                                   user.c_str(), nullptr);
        // Success is judged by the error alone: the call's boolean is also false when there was no
        // item to remove, which is no failure here.
        if (error)
            return keyring_error(error);
        return {};
    }
};

} // namespace

std::unique_ptr<keyring> make_secret_keyring() {
    return std::make_unique<secret_keyring>();
}

} // namespace vesk::sync
