// The one table of German reasons for system errors and FFmpeg's error codes.
#include "model/german_reason.h"

#include <cerrno>
#include <new>

extern "C" {
#include <libavutil/error.h>
}

namespace kelvaron {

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
        return "Systemfehler " + std::to_string(error);
    }
}

std::string germanReason(std::error_code ec) {
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return germanReasonForErrno(ec.value());
    return "Systemfehler " + std::to_string(ec.value());
}

std::string germanReasonForFFmpeg(int code) {
    // AVERROR(e) is −e for every errno value; FFmpeg's own codes are negative four-letter tags.
    if (code < 0 && -code < 4096) return germanReasonForErrno(-code);
    switch (code) {
    case AVERROR_BSF_NOT_FOUND:
        return "Bitstream-Filter nicht gefunden";
    case AVERROR_BUG:
    case AVERROR_BUG2:
        return "interner Fehler in FFmpeg";
    case AVERROR_BUFFER_TOO_SMALL:
        return "Puffer zu klein";
    case AVERROR_DECODER_NOT_FOUND:
        return "Decoder nicht gefunden";
    case AVERROR_DEMUXER_NOT_FOUND:
        return "Demuxer nicht gefunden";
    case AVERROR_ENCODER_NOT_FOUND:
        return "Encoder nicht gefunden";
    case AVERROR_EOF:
        return "Ende der Datei";
    case AVERROR_EXIT:
        return "sofortiges Ende angefordert";
    case AVERROR_EXTERNAL:
        return "Fehler in der Encoder-Bibliothek";
    case AVERROR_FILTER_NOT_FOUND:
        return "Filter nicht gefunden";
    case AVERROR_INVALIDDATA:
        return "ungültige Daten";
    case AVERROR_MUXER_NOT_FOUND:
        return "Muxer nicht gefunden";
    case AVERROR_OPTION_NOT_FOUND:
        return "Option nicht gefunden";
    case AVERROR_PATCHWELCOME:
        return "in FFmpeg noch nicht umgesetzt";
    case AVERROR_PROTOCOL_NOT_FOUND:
        return "Protokoll nicht gefunden";
    case AVERROR_STREAM_NOT_FOUND:
        return "Datenstrom nicht gefunden";
    case AVERROR_UNKNOWN:
        return "unbekannter Fehler";
    case AVERROR_EXPERIMENTAL:
        return "experimentelle Funktion nicht freigegeben";
    case AVERROR_INPUT_CHANGED:
        return "Eingabe hat sich geändert";
    case AVERROR_OUTPUT_CHANGED:
        return "Ausgabe hat sich geändert";
    case AVERROR_HTTP_BAD_REQUEST:
    case AVERROR_HTTP_UNAUTHORIZED:
    case AVERROR_HTTP_FORBIDDEN:
    case AVERROR_HTTP_NOT_FOUND:
    case AVERROR_HTTP_OTHER_4XX:
        return "vom Server abgelehnt";
    case AVERROR_HTTP_SERVER_ERROR:
        return "Fehler auf dem Server";
    default:
        return "FFmpeg-Fehler " + std::to_string(code);
    }
}

std::string germanReason(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) return germanReasonForErrno(ENOMEM);
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return germanReason(system->code());
    return error.what();
}

} // namespace kelvaron
