// ExportError: the one error an export throws, with its German description as what().
#pragma once

#include <stdexcept>
#include <string>

namespace kelvaron {

class ExportError : public std::runtime_error {
public:
    enum class Kind {
        setup,     // the file or the writer could not be prepared; nothing was written
        failed,    // writing started and then failed; the partial file has been removed
        cancelled, // the user cancelled; the partial file has been removed
    };

    static ExportError setup(std::string message) { return {Kind::setup, std::move(message)}; }
    static ExportError failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static ExportError cancelled() { return {Kind::cancelled, {}}; }

    Kind kind() const { return kind_; }
    // The message inside setup and failed; empty for cancelled.
    const std::string& message() const { return message_; }
    // The text shown to the user wherever an export error appears; the same as what().
    std::string errorDescription() const { return what(); }

private:
    ExportError(Kind kind, std::string message)
        : std::runtime_error(describe(kind, message)), kind_(kind), message_(std::move(message)) {}

    static std::string describe(Kind kind, const std::string& message) {
        switch (kind) {
        case Kind::setup:
            return "Export konnte nicht starten: " + message;
        case Kind::failed:
            return "Export fehlgeschlagen: " + message;
        case Kind::cancelled:
            break;
        }
        return "Export abgebrochen.";
    }

    Kind kind_;
    std::string message_;
};

} // namespace kelvaron
