#pragma once

#include <QString>

namespace morvet {

// The name of a track's language in the interface's language, from the code
// libmpv reports ("eng", "ger", "tr", "pt-BR"): the languages streams carry
// most often have their names in the translation tables; any other known
// language is named in its own language ("Kiswahili"); a code that is no
// language stays as it is. An empty text for a code that names no language
// ("und", undetermined; "zxx", no speech).
QString trackLanguageName(const QString &code);

} // namespace morvet
