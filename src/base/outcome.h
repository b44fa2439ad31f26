// What an operation gives back: its value, or why it did not happen. Every layer uses this one shape;
// a layer names its own failure type (the platform a kind, the server a refusal with status and text).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace brantelo {

// A request refused: the status of the reply and the text it carries.
struct Refusal {
    int status = 0;
    std::string message;
};

template <class T, class Failure = Refusal>
class [[nodiscard]] Outcome {
public:
    Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}            // NOLINT: implicit
    Outcome(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT: implicit

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    const Failure& failure() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

}  // namespace brantelo
