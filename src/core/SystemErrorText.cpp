/*
 * Maps an errno value met in file work to a short Czech text. A few values share a text (EACCES
 * and EPERM, EMFILE and ENFILE, EBUSY and ETXTBSY), and any unlisted value falls back to its
 * number and strerror's text.
 */
#include "core/SystemErrorText.h"

#include <cerrno>
#include <cstring>

#include "platform/AtomicFileReplace.h"

namespace zk {

std::string SystemErrorText(int error) {
    switch (error) {
        // A negative value from the atomic-replace code, not an errno; it must differ from every
        // listed errno value, since duplicate case labels do not compile.
        case zkplatform::kNotRegularFile:
            return "není obyčejný soubor";
        case ENOENT:
            return "soubor nebo složka neexistuje";
        case EACCES:
        case EPERM:
            return "přístup odepřen";
        case EEXIST:
            return "soubor už existuje";
        case ENOTDIR:
            return "část cesty není složka";
        case EISDIR:
            return "je to složka";
        case ENOSPC:
            return "na disku není místo";
        case EDQUOT:
            return "překročena kvóta disku";
        case EROFS:
            return "svazek je jen pro čtení";
        case ENAMETOOLONG:
            return "název je příliš dlouhý";
        case ELOOP:
            return "příliš mnoho symbolických odkazů v cestě";
        case EIO:
            return "chyba vstupu/výstupu disku";
        case EMFILE:
        case ENFILE:
            return "příliš mnoho otevřených souborů";
        case EBUSY:
        case ETXTBSY:
            return "soubor se právě používá";
        case EFBIG:
            return "soubor je příliš velký";
        case EXDEV:
            return "soubor je na jiném svazku";
        default:
            return "chyba systému " + std::to_string(error) + " (" + std::strerror(error) + ")";
    }
}

}  // namespace zk
