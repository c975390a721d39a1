// FFmpeg's own error codes in German; system errors passed through FFmpeg come from the one table.
#include "export/ffmpeg_reason.h"

#include "model/german_reason.h"

extern "C" {
#include <libavutil/error.h>
}

namespace kelvaron {

// Turns an FFmpeg return code into a German phrase in two stages. Negative codes of magnitude
// below 4096 are taken as errno values and handed on with the sign removed, so −2 is looked up as
// errno 2. What remains goes through a switch over FFmpeg's own constants, and a code not listed
// there is shown by its number.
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
    // The 4xx constants share one phrase, so a 401 and a 404 read alike; failures on the server's
    // side have their own.
    case AVERROR_HTTP_BAD_REQUEST:
    case AVERROR_HTTP_UNAUTHORIZED:
    case AVERROR_HTTP_FORBIDDEN:
    case AVERROR_HTTP_NOT_FOUND:
    case AVERROR_HTTP_OTHER_4XX:
        return "vom Server abgelehnt";
    case AVERROR_HTTP_SERVER_ERROR:
        return "Fehler auf dem Server";
    default:
        // Zero and positive codes also end here, since the range test above takes negative ones
        // only: 0 gives "FFmpeg-Fehler 0", and −5000 keeps its sign in the text.
        return "FFmpeg-Fehler " + std::to_string(code);
    }
}

} // namespace kelvaron
