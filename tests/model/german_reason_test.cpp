// The one table of reasons: every errno value the file and memory paths can give has German words of
// its own, and no English text of the system gets through.
#include "model/german_reason.h"
#include "support/english_words.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <string>

using namespace kelvaron;

namespace {

// The word search catches single English words, the second check the system's whole message. That
// check is skipped for an empty message because find("") returns 0, not npos, and would fail for
// every reason.
void expectGerman(const std::string& reason, const std::string& english) {
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(englishWordIn(reason), "") << reason;
    if (!english.empty()) {
        EXPECT_EQ(reason.find(english), std::string::npos) << reason;
    }
}

} // namespace

TEST(GermanReason, EveryErrnoOfTheFileAndMemoryPathsHasGermanWords) {
    // Several of these names, such as EUCLEAN and EREMOTEIO, exist only on Linux.
    const int paths[] = {EACCES,  EPERM,        ENOENT,    ENOTDIR,   EISDIR,  ENOTEMPTY,  EEXIST,  ENOSPC,
                         EDQUOT,  EROFS,        EFBIG,     EOVERFLOW, ENOMEM,  EAGAIN,     EMFILE,  ENFILE,
                         EIO,     ENAMETOOLONG, ELOOP,     EMLINK,    EXDEV,   EBUSY,      ETXTBSY, ENXIO,
                         ENODEV,  ESPIPE,       EPIPE,     EBADF,     EINVAL,  EFAULT,     EINTR,   ETIMEDOUT,
                         ESTALE,  ENOTCONN,     ENOLCK,    EDEADLK,   ENOTSUP, EOPNOTSUPP, ENOSYS,  ECANCELED,
                         ENOBUFS, EUCLEAN,      EREMOTEIO, ENOMEDIUM, ENODATA, EILSEQ};
    for (int error : paths) {
        SCOPED_TRACE(std::strerror(error));
        const std::string reason = germanReasonForErrno(error);
        // A reason starting with this word does not count as words of its own, so each errno
        // listed above needs its own text.
        EXPECT_FALSE(reason.starts_with("Systemfehler")) << reason;
        expectGerman(reason, std::strerror(error));
        // The overload for error codes has to agree with the errno one for the system category.
        EXPECT_EQ(germanReason(std::error_code(error, std::system_category())), reason);
    }
    // Whatever the number, the system's English never shows.
    for (int error = 1; error < 134; ++error) expectGerman(germanReasonForErrno(error), std::strerror(error));
}

TEST(GermanReason, ExceptionsOfTheSystemAndTheLibrariesGiveGermanReasons) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string reason;
    };
    // Exception pointers let unrelated types share one table. bad_alloc carries no code and maps
    // to ENOMEM; the two system errors go by their code, here from the generic category, so the
    // path and English text in what() stay out. A plain runtime_error passes its own message
    // through unchanged.
    const Case cases[] = {
        {"memory", std::make_exception_ptr(std::bad_alloc()), germanReasonForErrno(ENOMEM)},
        // What std::thread throws when no thread can be made.
        {"thread",
         std::make_exception_ptr(
             std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))),
         germanReasonForErrno(EAGAIN)},
        {"file system",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "status", "/a/b", std::make_error_code(std::errc::too_many_symbolic_link_levels))),
         germanReasonForErrno(ELOOP)},
        {"the program's own", std::make_exception_ptr(std::runtime_error("Vorlage fehlt")), "Vorlage fehlt"},
    };
    for (const Case& k : cases) {
        try {
            // Rethrowing restores the original type, and catching by reference keeps it, so
            // germanReason can tell the kinds apart; a copy would be sliced to std::exception.
            std::rethrow_exception(k.error);
        } catch (const std::exception& e) {
            EXPECT_EQ(germanReason(e), k.reason) << k.name;
        }
    }
}
