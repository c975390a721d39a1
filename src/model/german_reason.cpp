// The one table of German reasons for system errors.
#include "model/german_reason.h"

#include <cerrno>
#include <new>

namespace kelvaron {

// Maps by value alone and never reads errno itself, so a caller has to save errno before any other
// call can overwrite it. Both std::error_code and exception overloads below end up here, which
// keeps one wording per error. Codes that share a phrase share a return, as EACCES and EPERM do.
std::string germanReasonForErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "keine Berechtigung";
    case ENOSPC:
        return "kein Speicherplatz frei";
    case EDQUOT:
        return "Speicherkontingent erschöpft";
    case EROFS:
        return "schreibgeschützter Datenträger";
    case ENOENT:
        return "Datei oder Ordner nicht gefunden";
    case EISDIR:
        return "am Ziel liegt ein Ordner";
    case ENOTDIR:
        return "ein Teil des Pfads ist kein Ordner";
    case ENOTEMPTY:
        return "der Ordner ist nicht leer";
    case EEXIST:
        return "die Datei gibt es schon";
    case EFBIG:
        return "Datei zu groß";
    case EOVERFLOW:
        return "Datei zu groß für dieses Programm";
    case ENOMEM:
        return "nicht genug Arbeitsspeicher";
    case EAGAIN:
        return "Systemressourcen erschöpft";
    case EMFILE:
        return "zu viele offene Dateien in diesem Programm";
    case ENFILE:
        return "zu viele offene Dateien im System";
    case EIO:
        return "Ein-/Ausgabefehler";
    case ENAMETOOLONG:
        return "Name zu lang";
    case ELOOP:
        return "zu viele symbolische Links im Pfad";
    case EMLINK:
        return "zu viele Verweise auf die Datei";
    case EXDEV:
        return "Ziel liegt auf einem anderen Datenträger";
    case EBUSY:
        return "Datei oder Gerät ist belegt";
    case ETXTBSY:
        return "die Datei wird gerade ausgeführt";
    case ENXIO:
    case ENODEV:
        return "Gerät nicht vorhanden";
    case ESPIPE:
        return "die Datei erlaubt keinen wahlfreien Zugriff";
    case EPIPE:
        return "die Gegenseite hat die Verbindung geschlossen";
    case EBADF:
        return "ungültige Dateikennung";
    case EINVAL:
        return "ungültiges Argument";
    case EFAULT:
        return "ungültige Speicheradresse";
    case EINTR:
        return "vom System unterbrochen";
    case ETIMEDOUT:
        return "Zeitüberschreitung";
    case ESTALE:
        return "veraltete Netzwerkdatei";
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
        return "Netzlaufwerk nicht erreichbar";
    case ENOLCK:
        return "keine Dateisperren mehr verfügbar";
    case EDEADLK:
        return "Verklemmung beim Sperren verhindert";
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    // On Linux both names have the same value, and a second case label with that value would not
    // compile; the label exists only where the two differ.
    case EOPNOTSUPP:
#endif
        return "vom Dateisystem nicht unterstützt";
    case ENOSYS:
        return "vom System nicht unterstützt";
    case ECANCELED:
        return "abgebrochen";
    case ENOBUFS:
        return "Systempuffer erschöpft";
    case EILSEQ:
        return "ungültige Zeichenfolge";
    case ERANGE:
        return "Wert außerhalb des Bereichs";
    case E2BIG:
        return "Argumentliste zu lang";
    case ENOEXEC:
        return "keine ausführbare Datei";
    case ESRCH:
        return "Prozess nicht gefunden";
    case ECHILD:
        return "kein Kindprozess";
    case EUCLEAN:
        return "Dateisystem beschädigt";
    case EREMOTEIO:
        return "Fehler auf dem entfernten Gerät";
    case ENOMEDIUM:
        return "kein Datenträger eingelegt";
    case EMEDIUMTYPE:
        return "falscher Datenträgertyp";
    case ENODATA:
        return "keine Daten vorhanden";
    default:
        // Unlisted values keep their number so the cause can still be looked up; 0, which is no
        // error, also lands here as "Systemfehler 0".
        return "Systemfehler " + std::to_string(error);
    }
}

std::string germanReason(std::error_code ec) {
    // A number means an errno only within these two categories. Without the check, a stream error
    // with value 1 would read as EPERM, "keine Berechtigung".
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return germanReasonForErrno(ec.value());
    // Codes of other categories give only their number, not the category's own message().
    return "Systemfehler " + std::to_string(ec.value());
}

// Sorts by the dynamic type, so the exception must arrive by reference; a copy sliced to
// std::exception would match neither cast.
std::string germanReason(const std::exception& error) {
    // std::bad_alloc carries no error code, so ENOMEM stands in for it. The pointer form of the
    // cast yields null on a mismatch instead of throwing.
    if (dynamic_cast<const std::bad_alloc*>(&error)) return germanReasonForErrno(ENOMEM);
    // Also catches derived types such as std::filesystem::filesystem_error. Only code() is used,
    // so paths and wording in its what() are dropped.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return germanReason(system->code());
    // Any other exception passes its text through unchanged, copied into the returned string,
    // which therefore outlives the exception.
    return error.what();
}

} // namespace kelvaron
