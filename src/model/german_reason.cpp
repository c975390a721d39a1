// The one table of German reasons for system errors.
#include "model/german_reason.h"

#include <cerrno>

namespace kelvaron {

// Maps an error code to a German phrase by testing it against portable std::errc conditions, so
// codes of the generic and the system category can both match; the first match wins. What matches
// nothing ends in a text with the bare number.
std::string germanReason(std::error_code ec) {
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
        return "keine Berechtigung";
    if (ec == std::errc::no_space_on_device) return "kein Speicherplatz frei";
    if (ec == std::errc::read_only_file_system) return "schreibgeschützter Datenträger";
    if (ec == std::errc::no_such_file_or_directory) return "Datei oder Ordner nicht gefunden";
    if (ec == std::errc::is_a_directory) return "am Ziel liegt ein Ordner";
    if (ec == std::errc::not_a_directory) return "ein Teil des Pfads ist kein Ordner";
    if (ec == std::errc::file_too_large) return "Datei zu groß";
    if (ec == std::errc::not_enough_memory) return "nicht genug Arbeitsspeicher";
    if (ec == std::errc::resource_unavailable_try_again) return "Systemressourcen erschöpft";
    if (ec == std::errc::io_error) return "Ein-/Ausgabefehler";
    if (ec == std::errc::filename_too_long) return "Name zu lang";
    if (ec == std::errc::too_many_symbolic_link_levels) return "zu viele symbolische Links im Pfad";
    // EDQUOT has no std::errc name, so the raw number is compared. That is meaningful only in
    // these two categories; elsewhere the same number may stand for another error.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
        if (ec.value() == EDQUOT) return "Speicherkontingent erschöpft";
    }
    return "Systemfehler " + std::to_string(ec.value());
}

std::string germanReasonForErrno(int error) {
    return germanReason(std::error_code(error, std::generic_category()));
}

} // namespace kelvaron
