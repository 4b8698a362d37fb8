#pragma once
// The one result type of the host: a value, or an error with the system's
// error number (0 when the failure is not a system call's) and a message.
// Expected failures travel as values; exceptions stop at the C callbacks.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vesk {

struct error_info {
    std::string message;
    // errno of the call that failed, so callers can tell a full disk from a
    // read-only one; 0 for failures of our own.
    int code = 0;
};

inline error_info make_error(std::string message, int code = 0) {
    return {std::move(message), code};
}

template <typename T> class [[nodiscard]] result {
  public:
    result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    result(error_info error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const error_info& error() const { return std::get<1>(m_state); }

  private:
    std::variant<T, error_info> m_state;
};

// A result without a value: success, or an error.
template <> class [[nodiscard]] result<void> {
  public:
    result() = default;
    result(error_info error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    const error_info& error() const { return *m_error; }

  private:
    std::optional<error_info> m_error;
};

using noresult = result<void>;

} // namespace vesk
