/*
 * Reads and replaces ICU's process-wide default locale; setCurrent canonicalises the identifier
 * first, so current() then returns the canonical name.
 */
#include "Foundation/Locale.h"

#include <unicode/locid.h>

namespace Foundation {

Locale Locale::current()
{
    return Locale(icu::Locale::getDefault().getName());
}

void Locale::setCurrent(const Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale::createCanonical(locale.identifier().c_str()), status);
}

} // namespace Foundation
